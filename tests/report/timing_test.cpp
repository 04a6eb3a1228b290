// The "Timing:" line, the modeline built from it and the scaler's fields in
// the table. sim-vga-sweep-timing.txt is sim-vga-sweep-uncertainty.txt with
// each measured mode's timing line as the VGA BIOS programs the mode (CRT
// controller registers 00h-12h, misc output 63h/67h/A3h/E3h); for 40-column
// and 320-wide modes the retrace runs from character 43 to the line's end.
// sim-vga-timing-unknown.txt holds timing lines with "-" fields, one of them
// after the uncertainty line.
#include <gtest/gtest.h>

#include "command_line.h"
#include "fixture.h"
#include "modeline.h"
#include "result_file.h"

namespace {

const std::string MODE_3 =
    "Horizontal frequency:  31.468865 kHz\n"
    "Vertikal   frequency:  70.086523  Hz\n"
    "Object     frequency:   3.146840 MHz\n"
    "Objects per line 100.\n"
    "Scan lines 449 non interlaced.\n";
const std::string MODE_3_TIMING =
    "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, "
    "frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.";
const std::string UNCERTAINTY = "Uncertainty (1 sigma): line 3.3 ppm, frame 0.6 ppm, object 27.3 ppm.";

Timing timing_of(const std::string& line) {
  std::vector<RunResult> runs = parse_result_file("f", MODE_3 + line + "\n");
  EXPECT_TRUE(runs.at(0).timing) << line;
  return runs.at(0).timing.value_or(Timing{});
}

std::string modeline_of(const std::string& bytes) {
  std::string why_not;
  std::optional<std::string> line = modeline(parse_result_file("f", bytes).at(0), &why_not);
  return line ? *line : "no modeline: " + why_not;
}

std::string csv_of(const std::string& fixture) {
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(report_main({"--csv", fixture_path(fixture)}, in, out, err), REPORT_OK) << err.str();
  return out.str();
}

}  // namespace

TEST(parse_timing_line, reads_every_field_and_each_dash_as_not_known) {
  Timing t = timing_of(MODE_3_TIMING);
  EXPECT_EQ(t.line.active, 720u);
  EXPECT_EQ(t.line.total, 900u);
  EXPECT_EQ(t.line.front, 45u);
  EXPECT_EQ(t.line.sync, 108u);
  EXPECT_EQ(t.line.back, 27u);
  EXPECT_EQ(t.frame.active, 400u);
  EXPECT_EQ(t.frame.total, 449u);
  EXPECT_EQ(t.frame.front, 12u);
  EXPECT_EQ(t.frame.sync, 2u);
  EXPECT_EQ(t.frame.back, 35u);
  EXPECT_EQ(t.hsync, Polarity::negative);
  EXPECT_EQ(t.vsync, Polarity::positive);

  Timing unknown = timing_of("Timing: -x- active, line 900 dots: front - sync - back -, "
                             "frame - lines: front - sync 2 back -, +hsync -.");
  EXPECT_FALSE(unknown.line.active);
  EXPECT_FALSE(unknown.frame.active);
  EXPECT_EQ(unknown.line.total, 900u);
  EXPECT_FALSE(unknown.line.front || unknown.line.sync || unknown.line.back);
  EXPECT_FALSE(unknown.frame.total || unknown.frame.front || unknown.frame.back);
  EXPECT_EQ(unknown.frame.sync, 2u);
  EXPECT_EQ(unknown.hsync, Polarity::positive);
  EXPECT_FALSE(unknown.vsync);
}

TEST(parse_result_file, a_timing_line_in_any_other_form_is_not_a_result_line) {
  const std::string good = MODE_3_TIMING;
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  for (const std::string& line : {
           replaced("720x", "0720x"),        // a leading zero
           replaced("720x", "+720x"),
           replaced("720x", "-720x"),        // a dash and a number
           replaced("720x400", "720 x 400"),
           replaced("900 dots", "65536 dots"),  // more than 16 bits
           replaced("900 dots", "900 dot"),
           replaced("front 45", "front  45"),
           replaced("sync 108 back", "back 108 sync"),
           replaced("-hsync +vsync", "+vsync -hsync"),
           replaced("-hsync", "hsync"),
           replaced("-hsync", "--"),
           replaced("-hsync", "-vsync"),
           replaced("+vsync", "+ vsync"),
           replaced("+vsync.", "+vsync"),    // no full stop
           replaced("+vsync.", "+vsync. "),
           replaced("Timing:", "timing:"),
           replaced("lines:", "lines"),
       }) {
    try {
      parse_result_file("f", MODE_3 + line + "\n");
      ADD_FAILURE() << line << ": accepted";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.line, 6u) << line;
      EXPECT_NE(std::string(e.what()).find("not a result line"), std::string::npos) << line << ": " << e.what();
    }
  }
}

TEST(parse_result_file, a_timing_line_whose_parts_do_not_fit_its_total_is_refused) {
  struct Case {
    std::string line;
    std::string message;
  };
  for (const Case& c : {
           Case{"Timing: 720x400 active, line 900 dots: front 45 sync 108 back 28, "
                "frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.",
                "line parts (active, front, sync, back) add up to 901 dots, not its 900"},
           Case{"Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, "
                "frame 449 lines: front 12 sync 2 back 34, -hsync +vsync.",
                "frame parts (active, front, sync, back) add up to 448 lines, not its 449"},
           Case{"Timing: 720x- active, line 900 dots: front 45 sync 108 back 27, "
                "frame 449 lines: front 400 sync 50 back -, -hsync +vsync.",
                "add up to 450 lines, not its 449"},  // known parts past the total
           Case{"Timing: -x- active, line 0 dots: front - sync - back -, "
                "frame 449 lines: front - sync - back -, - -.",
                "whose line has no dots"},
       }) {
    try {
      parse_result_file("f", MODE_3 + c.line + "\n");
      ADD_FAILURE() << c.line << ": accepted";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.line, 6u) << c.line;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << ": " << e.what();
    }
  }
}

TEST(parse_result_file, the_timing_line_follows_the_geometry_line_with_or_without_the_uncertainty_between) {
  for (const std::string& tail : {MODE_3_TIMING + "\n" + UNCERTAINTY + "\n", UNCERTAINTY + "\n" + MODE_3_TIMING + "\n",
                                  MODE_3_TIMING + "\n"}) {
    std::vector<RunResult> runs = parse_result_file("f", "Videomode 03\n" + MODE_3 + tail + "Videomode 12\n");
    ASSERT_EQ(runs.size(), 2u) << tail;
    EXPECT_TRUE(runs[0].timing) << tail;
    EXPECT_FALSE(runs[1].timing) << tail;
  }
  struct Case {
    const char* what;
    std::string bytes;
    unsigned line;
  };
  const std::string no_geometry =
      "Horizontal frequency:  31.468865 kHz\nVertikal   frequency:  70.086523  Hz\n";
  for (const Case& c : {
           Case{"twice", MODE_3 + MODE_3_TIMING + "\n" + MODE_3_TIMING + "\n", 7},
           Case{"twice, the uncertainty between", MODE_3 + MODE_3_TIMING + "\n" + UNCERTAINTY + "\n" + MODE_3_TIMING + "\n", 8},
           Case{"the uncertainty twice", MODE_3 + UNCERTAINTY + "\n" + MODE_3_TIMING + "\n" + UNCERTAINTY + "\n", 8},
           Case{"before the geometry", no_geometry + MODE_3_TIMING + "\n", 3},
           Case{"without geometry, after the uncertainty", no_geometry + UNCERTAINTY + "\n" + MODE_3_TIMING + "\n", 4},
           Case{"first in the file", MODE_3_TIMING + "\n", 1},
       }) {
    try {
      parse_result_file("f", c.bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.line, c.line) << c.what;
      std::string expected = c.line == 1 ? "a result file begins with" : "out of its run's order";
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(modeline, of_a_vga_in_mode_3_as_its_bios_sets_it) {
  // 3.146840 MHz x 9 dots = 28.32156 MHz; 70.086523 Hz.
  EXPECT_EQ(modeline_of(MODE_3 + MODE_3_TIMING + "\n"),
            "Modeline \"720x400_70.09\" 28.3216 720 765 873 900 400 412 414 449 -hsync +vsync");
}

TEST(modeline, rounds_half_up_from_the_printed_digits_and_marks_an_interlaced_frame) {
  // 1.573445 MHz x 900 / 100 = 14.161005: the half rounds up; 59.995 Hz too.
  std::string run =
      "Horizontal frequency:  31.468865 kHz\n"
      "Vertikal   frequency:  59.995000  Hz\n"
      "Object     frequency:   1.573445 MHz\n"
      "Objects per line 100.\n"
      "Scan lines 449 interlaced.\n";
  EXPECT_EQ(modeline_of(run + MODE_3_TIMING + "\n"),
            "Modeline \"720x400_60.00\" 14.1610 720 765 873 900 400 412 414 449 -hsync +vsync Interlace");
  // Half characters: 3.000000 MHz x 900 dots / 56.5 = 47.787610... MHz.
  std::string half = "Horizontal frequency:  31.468865 kHz\nVertikal   frequency:  70.086523  Hz\n"
                     "Object     frequency:   3.000000 MHz\nObjects per line 56\xAB.\nScan lines 449 non interlaced.\n";
  EXPECT_EQ(pixel_clock_mhz(parse_result_file("f", half + MODE_3_TIMING + "\n").at(0)), "47.7876");
}

TEST(modeline, none_where_a_figure_it_needs_is_not_known_and_says_which) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string no_clock =
      "Horizontal frequency:  31.468865 kHz\nVertikal   frequency:  70.086523  Hz\n"
      "Objects per line 100.\nScan lines 449 non interlaced.\n";
  for (const Case& c : {
           Case{MODE_3, "no modeline: the run has no timing line"},
           Case{MODE_3 + "Timing: -x400 active, line 900 dots: front - sync 108 back 27, "
                         "frame 449 lines: front 12 sync 2 back 35, -hsync -.\n",
                "no modeline: not known: active width, line front, vsync polarity"},
           Case{MODE_3 + "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, "
                         "frame - lines: front 12 sync - back 35, - +vsync.\n",
                "no modeline: not known: frame total, frame sync, hsync polarity"},
           Case{no_clock + MODE_3_TIMING + "\n", "no modeline: not known: pixel clock"},
       }) {
    EXPECT_EQ(modeline_of(c.bytes), c.expected);
  }
}

TEST(report_main, gives_a_scalers_fields_and_the_modeline_of_each_mode) {
  std::string csv = csv_of("sim-vga-sweep-timing.txt");
  // h total (the sample rate), sync, back porch, active, front; the same in
  // lines; polarities, pixel clock, modeline, why none.
  EXPECT_NE(csv.find(",800,96,32,640,32,525,2,33,480,10,negative,negative,25.1745,"
                     "\"Modeline \"\"640x480_59.94\"\" 25.1745 640 672 768 800 480 490 492 525 -hsync -vsync\",\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",900,108,27,720,45,449,2,35,400,12,negative,positive,28.3221,"
                     "\"Modeline \"\"720x400_70.09\"\" 28.3221 720 765 873 900 400 412 414 449 -hsync +vsync\",\r\n"),
            std::string::npos);
  EXPECT_NE(csv.find(",,,,,,,,,,,,,,the run has no timing line\r\n"), std::string::npos) << "mode 07";

  std::string unknown = csv_of("sim-vga-timing-unknown.txt");
  EXPECT_NE(unknown.find(",900,,,,,449,2,35,,12,,positive,28.3221,,"
                         "\"not known: active width, active height, line front, line sync, hsync polarity\"\r\n"),
            std::string::npos)
      << unknown;

  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(report_main({fixture_path("sim-vga-timing-unknown.txt")}, in, out, err), REPORT_OK);
  EXPECT_NE(out.str().find("\nmode 12: no modeline: not known: vsync polarity\n"), std::string::npos) << out.str();
  ASSERT_EQ(report_main({"--markdown", fixture_path("sim-vga-sweep-timing.txt")}, in, out, err), REPORT_OK);
  EXPECT_NE(out.str().find(
                "| 12 | 31.468730 | 3.3 | 59.940561 | 0.5 | 3.146810 | 26.4 | 100 | 525 | no | 800 | 900 | "
                "VGA 480 (DMT 640x480@60) | -20.7 | 800 | 96 | 32 | 640 | 525 | 2 | 33 | 480 | negative | negative | 25.1745 |\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("\n\nmode 03: Modeline \"720x400_70.09\" 28.3221 720 765 873 900 400 412 414 449 -hsync +vsync\n"),
            std::string::npos);
}
