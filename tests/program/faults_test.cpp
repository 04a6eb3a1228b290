#include <gtest/gtest.h>

#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

const char* const STUCK_TAIL = " did not change; run ended.\n";

}  // namespace

// Hardware that gives no measurement: the run ends with a message instead of
// hanging or printing a number that was never measured, leaves the machine as
// a finished run does, and the process ends with status 2.
TEST(measure_mode, hardware_faults_end_the_run_cleanly) {
  const struct {
    const char* name;
    sim::Family family;
    sim::Faults faults;
    std::string message;
  } cases[] = {
      {"pit", sim::Family::vga, sim::only(&sim::Faults::pit_stopped),
       "RASTIMER: PIT channel 0 does not count; run ended.\n"},
      {"vga line", sim::Family::vga, sim::only(&sim::Faults::line_bit_stuck),
       std::string("RASTIMER: status port 3DAh bit 0 (display enable)") + STUCK_TAIL},
      {"vga frame", sim::Family::vga, sim::only(&sim::Faults::frame_bit_stuck),
       std::string("RASTIMER: status port 3DAh bit 3 (vertical retrace)") + STUCK_TAIL},
      {"cga frame", sim::Family::cga, sim::only(&sim::Faults::frame_bit_stuck),
       std::string("RASTIMER: status port 3DAh bit 3 (vertical retrace)") + STUCK_TAIL},
      {"hercules line", sim::Family::hercules, sim::only(&sim::Faults::line_bit_stuck),
       std::string("RASTIMER: status port 3BAh bit 0 (horizontal retrace)") + STUCK_TAIL},
      {"hercules frame", sim::Family::hercules, sim::only(&sim::Faults::frame_bit_stuck),
       std::string("RASTIMER: status port 3BAh bit 7 (vertical retrace)") + STUCK_TAIL},
  };
  for (const auto& c : cases) {
    sim::Config config = machine_config(c.family);
    config.faults = c.faults;
    config.keys = {key_at(0.5, '8')};
    uint8_t r0 = sim::Machine(config).crtc_register(0x00);
    ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.output.out, "") << c.name;
    EXPECT_NE(run.output.err.find(c.message), std::string::npos) << c.name << run.output.err;
    EXPECT_TRUE(run.machine->interrupts_enabled()) << c.name;
    EXPECT_LT(run.machine->now_ps(), 120'000'000'000'000u) << c.name;  // two minutes at most
    EXPECT_EQ(run.machine->keys_buffered(), 0u) << c.name;
    EXPECT_EQ(run.machine->crtc_register(0x00), r0) << c.name;
  }
}

TEST(measure_mode, a_register_0_that_changes_nothing_gives_no_object_clock) {
  sim::Config config = machine_config(sim::Family::vga, 3);
  config.faults.r0_writes_ignored = sim::ALWAYS;
  config.keys = {key_at(40.0, '8')};
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> out = lines_of(run.output.out);
  ASSERT_EQ(out.size(), 4u) << run.output.out;
  EXPECT_EQ(out[0].rfind("Horizontal frequency: ", 0), 0u);
  EXPECT_EQ(out[1].rfind("Vertikal   frequency: ", 0), 0u);
  EXPECT_EQ(out[2], "Scan lines 449 non interlaced.\n");
  EXPECT_EQ(out[3].rfind("Uncertainty (1 sigma): line ", 0), 0u);
  EXPECT_NE(out[3].find(" ppm, object -.\n"), std::string::npos) << out[3];
  EXPECT_NE(run.output.err.find("RASTIMER: the Horizontal Total register (CRTC 00h) had no "
                                "effect on the line length; object frequency not measured.\n"),
            std::string::npos);
  EXPECT_EQ(count_lines_starting(run.output.err, "Object     frequency"), 0);
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
  // The key ended the object phase although no estimate was ever made.
  EXPECT_LT(run.machine->now_ps(), 45'000'000'000'000u);
}
