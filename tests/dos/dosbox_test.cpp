// RASTIMER.COM end to end on an emulated PC that we did not write: DOSBox
// 0.74, headless and in real time, so the set is small and each case is its
// own test, to run side by side.
//
// The expected rates are those of DOSBox's own video models, which differ
// from real cards: the character clock over the characters per line, and
// that over the lines per frame. Its x87 works in double precision, so the
// figures are compared with a tolerance, never bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "dosbox_session.h"
#include "kit/required_tools.h"
#include "kit/text.h"

namespace {

// A run in auto mode lasts about 5500 frames: 1024 + 4096 line spans, each
// locked to a frame, and the frame spans; under 110 s at the EGA's 52.6 Hz.
constexpr int TIMEOUT_SECONDS = 300;
constexpr double RELATIVE_TOLERANCE = 1e-4;
// The character clock comes from the difference of two line rates, 12 % apart.
constexpr double OBJECT_RELATIVE_TOLERANCE = 1e-3;

class rastimer_com_in_dosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox = find_dosbox();
    if (dosbox) return;
    if (emulators_required()) GTEST_FAIL() << "dosbox is not installed";
    GTEST_SKIP() << "dosbox is not installed";
  }

  DosboxSession run(const std::string& machine, const std::vector<DosCommand>& commands) {
    DosboxSession session = run_in_dosbox(*dosbox, machine, commands, TIMEOUT_SECONDS);
    std::cout << "DOSBox, machine=" << machine << ": " << session.seconds << " s\n";
    EXPECT_TRUE(session.finished) << "DOSBox did not end within " << TIMEOUT_SECONDS << " s:\n"
                                  << session.log;
    return session;
  }

  std::optional<std::string> dosbox;
};

// The lines of standard output without their endings.
std::vector<std::string> result_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : kit::lines_of(text)) lines.push_back(kit::without_ending(line));
  return lines;
}

// The value of a result line, checked to be the whole line in the program's
// format: the text before the number, "%10.6lf", and the text after it.
std::optional<double> formatted_value(const std::string& line, const std::string& before,
                               const std::string& after) {
  if (line.rfind(before, 0) != 0) return std::nullopt;
  double value = std::strtod(line.c_str() + before.size(), nullptr);
  char expected[128];
  std::snprintf(expected, sizeof expected, "%s%10.6f%s", before.c_str(), value, after.c_str());
  if (line != expected) return std::nullopt;
  return value;
}

struct MachineCase {
  const char* machine;
  unsigned mode;        // the mode DOSBox boots the machine in
  double character_hz;  // DOSBox's character clock
  unsigned characters;  // per line
  unsigned lines;       // per frame
  // DOSBox acts on a new Horizontal Total only on its CGA-class machines;
  // elsewhere the object phase finds no effect and the run ends with 2.
  bool object_measured;
  // The timing line from the mode's BIOS table (int 1Dh) and the card's
  // facts, after a measured character clock; none without one.
  const char* timing;
};

std::ostream& operator<<(std::ostream& out, const MachineCase& c) { return out << c.machine; }

class auto_run : public rastimer_com_in_dosbox,
                 public ::testing::WithParamInterface<MachineCase> {};

}  // namespace

TEST_F(rastimer_com_in_dosbox, refuses_a_slash_and_an_empty_range_with_status_1) {
  DosboxSession session = run("cga", {{"/?", true}, {"5 5", true}});
  ASSERT_EQ(session.results.size(), 2u);
  const DosResult& usage = session.results[0];
  EXPECT_EQ(usage.exit_status, 1);
  EXPECT_EQ(usage.standard_error, "usage: RASTIMER [auto]|[first_mode last_mode+1]\r\n");
  EXPECT_EQ(usage.standard_output, "");
  const DosResult& empty_range = session.results[1];
  EXPECT_EQ(empty_range.exit_status, 1);
  EXPECT_EQ(empty_range.standard_error, "RASTIMER: Can't read numbers\r\n");
  EXPECT_EQ(empty_range.standard_output, "");
  // No mode was set: the machine is still in the mode it booted in.
  EXPECT_EQ(empty_range.final_mode, "03");
}

TEST_P(auto_run, writes_exactly_the_result_lines_with_dosbox_rates) {
  const MachineCase& c = GetParam();
  DosboxSession session = run(c.machine, {{"auto", true}});
  ASSERT_EQ(session.results.size(), 1u);
  const DosResult& result = session.results[0];
  EXPECT_EQ(result.exit_status, c.object_measured ? 0 : 2);
  // DOSBox's DOS is no multitasking host.
  EXPECT_EQ(result.standard_error.find("RASTIMER: under "), std::string::npos)
      << result.standard_error;

  ASSERT_FALSE(result.standard_output.empty());
  EXPECT_EQ(result.standard_output.back(), '\n');
  // DOS text: CR LF line ends in the file, and none but CR LF (or a CR
  // alone, ending a progress line) on standard error.
  EXPECT_EQ(result.output_file.substr(result.output_file.size() - 2), "\r\n");
  EXPECT_TRUE(kit::has_only_dos_line_ends(result.output_file)) << result.output_file;
  EXPECT_TRUE(kit::has_only_dos_line_ends(result.standard_error)) << result.standard_error;
  std::vector<std::string> lines = result_lines(result.standard_output);
  size_t expected_lines = c.object_measured ? 7 : 4;
  ASSERT_EQ(lines.size(), expected_lines) << result.standard_output << result.standard_error;
  kit::Uncertainty uncertainty = kit::uncertainty_of(result.standard_output);
  ASSERT_TRUE(uncertainty.found) << lines.back();
  EXPECT_LE(uncertainty.line_ppm, 1000.0);
  EXPECT_LE(uncertainty.frame_ppm, 1000.0);
  EXPECT_EQ(std::isnan(uncertainty.object_ppm), !c.object_measured) << lines.back();
  std::printf("| %s | %X | %s |\n", c.machine, c.mode, lines.back().c_str());
  lines.pop_back();
  if (c.object_measured) {
    EXPECT_EQ(lines.back(), c.timing);
    lines.pop_back();
  }
  auto khz_line = formatted_value(lines[0], "Horizontal frequency: ", " kHz");
  auto hz_frame = formatted_value(lines[1], "Vertikal   frequency: ", "  Hz");
  ASSERT_TRUE(khz_line) << lines[0];
  ASSERT_TRUE(hz_frame) << lines[1];
  if (c.object_measured) {
    // DOSBox applies a new line length only about 50 ms after the write;
    // the spans at the old length and the one that straddles the change
    // stay out of the bins.
    auto mhz_object = formatted_value(lines[2], "Object     frequency: ", " MHz");
    ASSERT_TRUE(mhz_object) << lines[2];
    double object_error = kit::relative_error(*mhz_object * 1e6, c.character_hz);
    std::printf("| %s | %X | character | %.1f Hz | %.1f Hz | %.2e |\n", c.machine, c.mode,
                c.character_hz, *mhz_object * 1e6, object_error);
    EXPECT_LT(object_error, OBJECT_RELATIVE_TOLERANCE);
    EXPECT_EQ(lines[3], "Objects per line " + std::to_string(c.characters) + ".");
  }
  EXPECT_EQ(lines.back(), "Scan lines " + std::to_string(c.lines) + " non interlaced.");

  double expected_line = c.character_hz / c.characters;
  double expected_frame = expected_line / c.lines;
  double line_error = kit::relative_error(*khz_line * 1000, expected_line);
  double frame_error = kit::relative_error(*hz_frame, expected_frame);
  std::printf("| %s | %X | line | %.3f Hz | %.3f Hz | %.2e |\n", c.machine, c.mode, expected_line,
              *khz_line * 1000, line_error);
  std::printf("| %s | %X | frame | %.5f Hz | %.5f Hz | %.2e |\n", c.machine, c.mode, expected_frame,
              *hz_frame, frame_error);
  EXPECT_LT(line_error, RELATIVE_TOLERANCE);
  EXPECT_LT(frame_error, RELATIVE_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(
    machines, auto_run,
    ::testing::Values(
        // 14.31818 MHz / 8 dots; 114 characters (R0 + 1), 262 lines.
        MachineCase{"cga", 3, 14318180.0 / 8, 114, 262, true,
                    "Timing: 640x200 active, line 912 dots: front 80 sync 80 back 112, frame 262 lines: front 24 sync "
                    "16 back 22, +hsync +vsync."},
        // 16 MHz / 8 dots (not the card's 9); 98 characters, 370 lines.
        // The line counts the card's 9 dots.
        MachineCase{"hercules", 7, 16000000.0 / 8, 98, 370, true,
                    "Timing: 720x350 active, line 882 dots: front 18 sync 135 back 9, frame 370 lines: front 0 sync 16 "
                    "back 4, +hsync -vsync."},
        // 14.318 MHz, the clock select left alone, / 8; 93 (R0 + 2), 366 lines.
        MachineCase{"ega", 3, 14318180.0 / 8, 93, 366, false, nullptr},
        // 28.322 MHz / 9 dots; 100 characters (R0 + 5), 449 lines.
        MachineCase{"vgaonly", 3, 28322000.0 / 9, 100, 449, false, nullptr}),
    [](const ::testing::TestParamInfo<MachineCase>& param) {
      return std::string(param.param.machine);
    });

TEST_F(rastimer_com_in_dosbox, vga_sweep_through_mode_7_ends_that_run_and_goes_on) {
  // A VGA in mode 7 answers at 0x3BA without a vertical retrace bit. Modes 8
  // to 0x0C are not VGA modes, so the sweep goes on with mode 0x0D.
  DosboxSession session = run("vgaonly", {{"7 E", true}});
  ASSERT_EQ(session.results.size(), 1u);
  const DosResult& result = session.results[0];
  EXPECT_NE(result.standard_error.find(
                "RASTIMER: status port 3BAh bit 7 (vertical retrace) did not change; run ended.\r\n"),
            std::string::npos)
      << result.standard_error;
  std::vector<std::string> lines = result_lines(result.standard_output);
  ASSERT_GE(lines.size(), 3u) << result.standard_output;
  EXPECT_EQ(lines[0], "Videomode 07");
  EXPECT_EQ(lines[1], "Videomode 0D");
  EXPECT_TRUE(formatted_value(lines[2], "Horizontal frequency: ", " kHz")) << lines[2];
  EXPECT_EQ(result.final_mode, "03");
  // Mode 7 was not measured (nor was 0x0D's character clock, in DOSBox).
  EXPECT_EQ(result.exit_status, 2);
}
