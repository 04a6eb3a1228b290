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

TEST(parse_result_file, reads_the_uncertainty_line_that_ends_a_run) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t runs;
    std::optional<std::string> line, frame, object;  // of the last run; empty for "-"
  };
  const std::string u = "Uncertainty (1 sigma): ";
  for (const Case& c : {
           Case{"every figure", ONE_RUN + u + "line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.\n", 1, "0.4",
                "1.2", "9.1"},
           Case{"the frame phase failed", "Horizontal frequency:  31.468865 kHz\n" + u +
                "line 3.3 ppm, frame -, object -.\n", 1, "3.3", std::nullopt, std::nullopt},
           // The line pulses were missed: the frame rate alone, then the line.
           Case{"a run of the frame rate only", "Vertikal   frequency:  70.086857  Hz\n" + u +
                "line -, frame 6.3 ppm, object -.\n", 1, std::nullopt, "6.3", std::nullopt},
           Case{"two runs, the second of the frame rate only",
                ONE_RUN + u + "line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.\n" +
                "Vertikal   frequency:  70.086857  Hz\n" + u + "line -, frame 0.0 ppm, object -.\n", 2,
                std::nullopt, "0.0", std::nullopt},
           Case{"after a pixel line, wide figures", "Videomode 12\nHorizontal frequency:  31.468865 kHz\n"
                "Object     frequency:   3.146840 MHz\nPixel      frequency:  25.174720 MHz (8 Pixel/Object)\n" +
                u + "line 12.5 ppm, frame -, object 999.9 ppm.\n", 1, "12.5", std::nullopt, "999.9"},
       }) {
    std::vector<RunResult> runs = parse_result_file("f", with_crlf(c.bytes));
    ASSERT_EQ(runs.size(), c.runs) << c.what;
    ASSERT_TRUE(runs.back().uncertainty) << c.what;
    const Uncertainty& got = *runs.back().uncertainty;
    auto text = [](const std::optional<Printed>& p) { return p ? std::optional<std::string>(p->text) : std::nullopt; };
    EXPECT_EQ(text(got.line_ppm), c.line) << c.what;
    EXPECT_EQ(text(got.frame_ppm), c.frame) << c.what;
    EXPECT_EQ(text(got.object_ppm), c.object) << c.what;
  }
  // The program's own files, a sweep and a run whose line pulses were missed.
  std::vector<RunResult> sweep = fixture_runs("sim-vga-sweep-uncertainty.txt");
  ASSERT_EQ(sweep.size(), 15u);
  EXPECT_DOUBLE_EQ(sweep[3].uncertainty->object_ppm->value, 27.3);
  EXPECT_FALSE(sweep[7].uncertainty) << "mode 7 printed nothing";
  std::vector<RunResult> frame_only = fixture_runs("sim-vga-io-8000-auto.txt");
  ASSERT_EQ(frame_only.size(), 1u);
  EXPECT_FALSE(frame_only[0].line_khz);
  EXPECT_EQ(frame_only[0].frame_hz->text, "70.086857");
  EXPECT_FALSE(frame_only[0].uncertainty->line_ppm);
  EXPECT_EQ(frame_only[0].uncertainty->frame_ppm->text, "0.2");
  // Files from before the line: no uncertainty.
  for (const RunResult& r : fixture_runs("sim-cga-sweep.txt")) EXPECT_FALSE(r.uncertainty);
}

TEST(parse_result_file, an_uncertainty_line_in_any_other_form_is_not_a_result_line) {
  for (const char* figures : {
           "line 0.40 ppm, frame 1.2 ppm, object 9.1 ppm.",  // two decimals
           "line 0 ppm, frame 1.2 ppm, object 9.1 ppm.",     // none
           "line .4 ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line 00.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line -0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",  // a standard error has no sign
           "line +0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line inf ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line nan ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line  0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line 0.4ppm, frame 1.2 ppm, object 9.1 ppm.",
           "line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm",     // no full stop
           "line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm. ",
           "line 0.4 ppm, frame 1.2 ppm.",                    // a figure short
           "line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm, pixel 1.0 ppm.",
           "frame 1.2 ppm, line 0.4 ppm, object 9.1 ppm.",    // out of order
           "line 0.4 ppm,frame 1.2 ppm, object 9.1 ppm.",
           "line --, frame -, object -.",
           "line - ppm, frame -, object -.",
           "line 0.4 %, frame -, object -.",
           "line 0.4 ppb, frame -, object -.",
           "line 1234567890123456.0 ppm, frame -, object -.",
           "",
       }) {
    std::string line = std::string("Uncertainty (1 sigma): ") + figures;
    try {
      parse_result_file("f", ONE_RUN + line + "\n");
      ADD_FAILURE() << line << ": accepted";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.line, 6u) << line;
      EXPECT_NE(std::string(e.what()).find("not a result line"), std::string::npos) << line << ": " << e.what();
    }
  }
  for (const char* line : {"Uncertainty (2 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
                           "uncertainty (1 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
                           "Uncertainty (1 sigma):line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm."}) {
    EXPECT_THROW(parse_result_file("f", ONE_RUN + line + "\n"), ResultFileError) << line;
  }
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
           // A vertical line begins a run only with its uncertainty line after it.
           Case{"a vertical line after a run", first + ONE_RUN + "Vertikal   frequency:  70.086523  Hz\n"
                "Scan lines 449 non interlaced.\n", 7, "out of its run's order"},
           Case{"a vertical line after an uncertainty line, at the end",
                first + ONE_RUN + "Uncertainty (1 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.\n"
                "Vertikal   frequency:  70.086523  Hz\n", 8, "out of its run's order"},
           Case{"a line after the uncertainty line",
                first + ONE_RUN + "Uncertainty (1 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.\n"
                "Scan lines 449 non interlaced.\n", 8, "out of its run's order"},
           Case{"an uncertainty line first", "Uncertainty (1 sigma): line -, frame 6.3 ppm, object -.\n", 1,
                "begins with"},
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
