#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

const char* const USAGE = "usage: RASTIMER [auto]|[first_mode last_mode+1]\n";
const char* const NO_NUMBERS = "RASTIMER: Can't read numbers\n";
const char* const BAD_PORT = "Invalid controller port address\n";

// With a BIOS data word that names neither CRT controller, every run ends at
// once: the sweep itself is what is seen.
sim::Config quick_runs(sim::Family family = sim::Family::vga) {
  sim::Config config = machine_config(family);
  config.faults.bad_crtc_word = sim::ALWAYS;
  return config;
}

std::string videomode_lines(const std::vector<int>& modes, char ending) {
  std::string text;
  for (int mode : modes) {
    char line[32];
    std::snprintf(line, sizeof line, "Videomode %02X%c", mode, ending);
    text += line;
  }
  return text;
}

}  // namespace

TEST(run_command_line, refused_command_lines_set_no_mode) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/?"}, USAGE},
      {{"/", "3"}, USAGE},
      {{"auto", "3", "4"}, USAGE},
      {{"0", "1", "2", "3"}, USAGE},
      {{"3", "3"}, NO_NUMBERS},
      {{"5", "3"}, NO_NUMBERS},
      {{"x", "y"}, NO_NUMBERS},
      {{"10", "-1"}, NO_NUMBERS},
  };
  for (const auto& c : cases) {
    sim::Config config = machine_config(sim::Family::vga, 0x12);
    ProgramRun run = run_program(config, c.args);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_EQ(run.output.err, c.message) << c.args[0];
    EXPECT_EQ(run.output.out, "") << c.args[0];
    EXPECT_EQ(run.machine->video_mode(), 0x12) << c.args[0];
  }
}

TEST(run_command_line, sweeps_measure_the_modes_the_bios_took_and_end_in_mode_3) {
  const struct {
    std::string first, end;
    std::vector<int> measured;
  } cases[] = {
      {"0", "14", {0, 1, 2, 3, 4, 5, 6, 7, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}},
      {"x", "4", {0, 1, 2, 3}},              // a text without digits counts as 0
      {"0x10", "12", {0x10, 0x11}},          // the prefix is accepted
      {"FFFF", "2", {0, 1}},                 // -1 asks for mode 0x7F and is never measured
      {"83", "85", {}},                      // 0x83 sets mode 3, whose byte is not 0x83
      {"8", "D", {}},                        // modes the VGA BIOS does not have
      {" +12", "13zz", {0x12}},
  };
  for (const auto& c : cases) {
    ProgramRun run = run_program(quick_runs(), {c.first, c.end});
    EXPECT_EQ(run.status, 0) << c.first;
    EXPECT_EQ(run.output.out, videomode_lines(c.measured, '\n')) << c.first;
    std::string err;
    for (int mode : c.measured) err += videomode_lines({mode}, '\r') + BAD_PORT;
    EXPECT_EQ(run.output.err, err) << c.first;
    EXPECT_EQ(run.machine->video_mode(), 3) << c.first;
  }
}

TEST(run_command_line, a_sweep_skips_what_the_family_lacks) {
  ProgramRun run = run_program(quick_runs(sim::Family::cga), {"5", "9"});
  EXPECT_EQ(run.output.out, videomode_lines({5, 6}, '\n'));
  EXPECT_EQ(run.machine->video_mode(), 3);
}

TEST(run_command_line, an_invalid_port_word_ends_a_single_run_with_status_0) {
  ProgramRun run = run_program(quick_runs(), {"auto"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.err, BAD_PORT);
  EXPECT_EQ(run.output.out, "");
}

TEST(run_command_line, without_arguments_keys_end_each_phase) {
  // Without auto stop only keys end the phases; each key ends one phase, and
  // the mode stays as it was.
  sim::Config config = machine_config(sim::Family::vga, 0x12);
  config.keys = {key_at(1.0, 'x'), key_at(3.0, 'x'), key_at(6.0, '9')};
  ProgramRun run = run_program(config, {});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> out = lines_of(run.output.out);
  ASSERT_EQ(out.size(), 8u) << run.output.out;
  EXPECT_EQ(out[6].rfind("Timing: 640x480 active", 0), 0u);
  EXPECT_EQ(out[7].rfind("Uncertainty (1 sigma): line ", 0), 0u);
  EXPECT_EQ(out[0].rfind("Horizontal frequency: ", 0), 0u);
  EXPECT_EQ(out[1].rfind("Vertikal   frequency: ", 0), 0u);
  EXPECT_EQ(out[2].rfind("Object     frequency: ", 0), 0u);
  EXPECT_EQ(out[3].rfind("Pixel      frequency:  28.3", 0), 0u);
  EXPECT_NE(out[3].find(" MHz (9 Pixel/Object)\n"), std::string::npos);
  EXPECT_EQ(out[4], "Objects per line 100.\n");
  EXPECT_EQ(out[5], "Scan lines 525 non interlaced.\n");
  // About a second per phase, each shown every 16 spans of one frame each.
  EXPECT_LT(count_lines_starting(run.output.err, "Horizontal frequency"), 6);
  EXPECT_LT(count_lines_starting(run.output.err, "Vertikal   frequency"), 12);
  EXPECT_EQ(run.machine->video_mode(), 0x12);
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
}
