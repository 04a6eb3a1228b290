// Two ways a PC gives figures that no video signal gave: a status port whose
// bits flip at every read, and a controller that applies a new register 0x00
// only some time after the write.
#include <gtest/gtest.h>

#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

// No line rate, no frame rate, no geometry: the port is named, the run ends
// and the card is left as found.
TEST(measure_mode, a_status_port_that_flips_at_every_read_gives_no_figure) {
  for (sim::Family family : sim::ALL_FAMILIES) {
    SCOPED_TRACE(sim::family_name(family));
    sim::Config config = machine_config(family);
    config.faults = sim::only(&sim::Faults::status_toggle);
    const ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.out, "");
    // An MDA has no frame bit to flip: the run meets its bit 7 that never changes.
    const std::string message =
        family == sim::Family::mda
            ? "RASTIMER: status port 3BAh bit 7 (vertical retrace) did not change; run ended.\n"
            : "RASTIMER: status port " + std::string(family == sim::Family::hercules ? "3BAh" : "3DAh") +
                  " changes its bits with every read, not with a video signal; run ended.\n";
    EXPECT_NE(run.output.err.find(message), std::string::npos) << run.output.err;
    EXPECT_EQ(run.output.err.find("frequency"), std::string::npos) << run.output.err;
    EXPECT_TRUE(run.machine->interrupts_enabled());
    for (uint8_t reg : {uint8_t{0x00}, uint8_t{0x11}}) {
      EXPECT_EQ(run.machine->crtc_register(reg), run.machine->bios_crtc_register(reg)) << int{reg};
    }
  }
}

// Each bin holds one line length however late the write acts (DOSBox: about
// 50 ms): the character clock and the characters per line come out true.
TEST(measure_object_frequency, a_register_write_that_acts_late_still_gives_the_true_clock) {
  for (sim::Family family : {sim::Family::cga, sim::Family::ega, sim::Family::vga}) {
    for (uint64_t delay_ms : {0, 20, 50}) {
      SCOPED_TRACE(std::string(sim::family_name(family)) + " mode 3, " + std::to_string(delay_ms) + " ms");
      sim::Config config = machine_config(family, 3);
      config.r0_delay_ps = delay_ms * 1'000'000'000;
      const sim::Truth truth = sim::Machine(config).truth();
      const ProgramRun run = run_program(config, {"auto"});
      EXPECT_EQ(run.status, 0) << run.output.err;
      EXPECT_LT(relative_error(value_of(run.output.out, "Object     frequency"), truth.char_hz), 2e-4)
          << run.output.out;
      EXPECT_NE(run.output.out.find("Objects per line " + std::to_string(truth.chars_per_line) + ".\n"),
                std::string::npos)
          << run.output.out;
      EXPECT_EQ(run.machine->crtc_register(0x00), run.machine->bios_crtc_register(0x00));
    }
  }
}
