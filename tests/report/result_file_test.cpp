#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "result_file.h"

namespace {

const std::string ONE_RUN =
    "Horizontal frequency:  31.468865 kHz\n"
    "Vertikal   frequency:  70.086523  Hz\n"
    "Object     frequency:   3.146840 MHz\n"
    "Objects per line 100.\n"
    "Scan lines 449 non interlaced.\n";

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

TEST(parse_result_file, reads_every_line_of_a_run_as_printed) {
  std::vector<RunResult> runs = parse_result_file("f", ONE_RUN);
  ASSERT_EQ(runs.size(), 1u);
  const RunResult& r = runs[0];
  EXPECT_FALSE(r.mode);
  EXPECT_EQ(r.line_khz->text, "31.468865");
  EXPECT_DOUBLE_EQ(r.line_khz->value, 31.468865);
  EXPECT_EQ(r.frame_hz->text, "70.086523");
  EXPECT_EQ(r.object_mhz->text, "3.146840");
  EXPECT_EQ(r.chars->form, CharsForm::whole);
  EXPECT_EQ(r.chars->value, 100);
  EXPECT_EQ(r.lines->form, ScanForm::non_interlaced);
  EXPECT_EQ(r.lines->count, 449u);
}

TEST(parse_result_file, crlf_line_ends_and_a_dos_end_of_file_read_as_lf) {
  std::vector<RunResult> lf = parse_result_file("f", "Videomode 0D\n" + ONE_RUN);
  std::vector<RunResult> crlf = parse_result_file("f", with_crlf("Videomode 0D\n" + ONE_RUN) + "\x1A");
  ASSERT_EQ(crlf.size(), 1u);
  EXPECT_EQ(crlf[0].mode, 0x0Du);
  EXPECT_EQ(crlf[0].line_khz->text, lf[0].line_khz->text);
  EXPECT_EQ(crlf[0].lines->count, lf[0].lines->count);
}

TEST(parse_result_file, skips_a_utf8_byte_order_mark_at_the_start) {
  std::vector<RunResult> runs = parse_result_file("f", "\xEF\xBB\xBFVideomode 03\n" + ONE_RUN);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].mode, 3u);
}

TEST(parse_result_file, reads_each_form_of_the_geometry_lines) {
  struct Case {
    std::string line;
    CharsForm form;
    double value;
    std::string text;
  };
  for (const Case& c : {Case{"Objects per line 56\xAB.", CharsForm::half, 56.5, "56.5"},
                        Case{"Objects per line 56\xC2\xBD.", CharsForm::half, 56.5, "56.5"},
                        Case{"Objects per line   137.82.", CharsForm::fraction, 137.82, "137.82"},
                        Case{"Objects per line 12345.67.", CharsForm::fraction, 12345.67, "12345.67"},
                        Case{"Objects per line      nan.", CharsForm::fraction, NAN, "nan"},
                        Case{"Objects per line 0.", CharsForm::whole, 0, "0"}}) {
    std::vector<RunResult> runs =
        parse_result_file("f", "Horizontal frequency:  15.699760 kHz\n" + c.line + "\n");
    ASSERT_TRUE(runs[0].chars) << c.line;
    EXPECT_EQ(runs[0].chars->form, c.form) << c.line;
    EXPECT_EQ(runs[0].chars->text, c.text) << c.line;
    if (!std::isnan(c.value)) {
      EXPECT_DOUBLE_EQ(runs[0].chars->value, c.value) << c.line;
    }
  }
  struct ScanCase {
    std::string line;
    ScanForm form;
    unsigned count;
  };
  for (const ScanCase& c : {ScanCase{"Scan lines 525 interlaced.", ScanForm::interlaced, 525},
                            ScanCase{"Scan lines 313.", ScanForm::neither, 313},
                            ScanCase{"Scan lines 65535.", ScanForm::neither, 65535}}) {
    std::vector<RunResult> runs =
        parse_result_file("f", "Horizontal frequency:  15.699760 kHz\n" + c.line + "\n");
    ASSERT_TRUE(runs[0].lines) << c.line;
    EXPECT_EQ(runs[0].lines->form, c.form) << c.line;
    EXPECT_EQ(runs[0].lines->count, c.count) << c.line;
  }
}

TEST(parse_result_file, a_run_broken_off_keeps_only_what_was_printed) {
  // DOSBox's VGA ignores register 0x00: no object line, no objects-per-line
  // line, but the scan lines still follow. Mode 07 printed nothing at all.
  std::vector<RunResult> runs = parse_result_file(
      "f", "Videomode 07\nVideomode 0D\nHorizontal frequency:  31.468789 kHz\n"
           "Vertikal   frequency:  70.086523  Hz\nScan lines 449 non interlaced.\n");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].mode, 7u);
  EXPECT_FALSE(runs[0].line_khz || runs[0].frame_hz || runs[0].lines);
  EXPECT_TRUE(runs[1].frame_hz);
  EXPECT_FALSE(runs[1].object_mhz);
  EXPECT_FALSE(runs[1].chars);
  EXPECT_TRUE(runs[1].lines);
}

TEST(parse_result_file, pixel_lines_repeat_and_runs_without_a_mode_follow_each_other) {
  std::vector<RunResult> runs = parse_result_file(
      "f", "Horizontal frequency:  31.468865 kHz\n"
           "Object     frequency:  -0.000123 MHz\n"
           "Pixel      frequency:  25.174720 MHz (8 Pixel/Object)\n"
           "Pixel      frequency:  28.321560 MHz (9 Pixel/Object)\n"
           "Horizontal frequency:        inf kHz\n");
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(runs[0].pixel_clocks.size(), 2u);
  EXPECT_EQ(runs[0].pixel_clocks[1].pixels_per_object, 9u);
  EXPECT_EQ(runs[0].pixel_clocks[1].mhz.text, "28.321560");
  EXPECT_DOUBLE_EQ(runs[0].object_mhz->value, -0.000123);
  EXPECT_TRUE(std::isinf(runs[1].line_khz->value));
  EXPECT_FALSE(runs[1].mode);
}

TEST(parse_result_file, input_that_is_not_a_result_file_names_its_line) {
  struct Case {
    const char* what;
    std::string bytes;
    unsigned line;
    std::string message;  // a part of it
  };
  const std::string first = "Videomode 03\n";
  for (const Case& c : {
           Case{"empty", "", 0, "no result lines"},
           Case{"cut short by a full disk", first + "Horizontal frequency:  31.46", 2, "cut short"},
           Case{"a cut number", first + "Horizontal frequency:  31.4688 kHz\n", 2, "not a result line"},
           Case{"padding lost", first + "Horizontal frequency: 31.468865 kHz\n", 2, "not a result line"},
           Case{"other text", first + ONE_RUN + "C:\\>dir\n", 7, "not a result line: \"C:\\>dir\""},
           Case{"a blank line", first + "\n", 2, "an empty line"},
           Case{"binary", std::string("MZ\x90\0\x03\0\n", 7), 1, "byte 0x00 at column 4"},
           Case{"progress lines mixed in",
                first + "Horizontal frequency:  31.468865 kHz\rHorizontal frequency:  31.468865 kHz\n",
                2, "carriage return"},
           Case{"begins mid-run", "Vertikal   frequency:  70.086523  Hz\n", 1, "begins with"},
           Case{"out of order", first + "Scan lines 449 non interlaced.\nObjects per line 100.\n", 3,
                "out of its run's order"},
           Case{"lower-case mode", "Videomode 0d\n", 1, "not a result line"},
           Case{"three-digit mode", "Videomode 100\n", 1, "not a result line"},
           Case{"a count above 16 bits", first + "Horizontal frequency:  31.468865 kHz\nScan lines 65536.\n", 3,
                "not a result line"},
           Case{"a leading zero", first + "Horizontal frequency: 031.468865 kHz\n", 2, "not a result line"},
           Case{"16 digits before the point", first + "Horizontal frequency: 1234567890123456.000000 kHz\n", 2,
                "not a result line"},
           Case{"a byte-order mark not at the start", first + "\xEF\xBB\xBFScan lines 449.\n", 2,
                "not a result line: \"\\xEF\\xBB\\xBFScan"},
           Case{"a lone half sign", first + "Horizontal frequency:  31.468865 kHz\nObjects per line \xAB.\n", 3,
                "not a result line"},
       }) {
    try {
      parse_result_file("SWEEP.TXT", c.bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.file, "SWEEP.TXT") << c.what;
      EXPECT_EQ(e.line, c.line) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}
