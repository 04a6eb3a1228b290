// Register 0x00 as the cards give it: a 6845 reads 0x00 from its write-only
// registers, a floating bus 0xFF, the EGA either, and only the VGA reads
// back. The program believes a read only when it fits the line, takes the
// BIOS's table value when that fits, else the register's long end, and
// never writes the 6845's R17 (index 0x11).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

bool reads_back(sim::Family family) { return family == sim::Family::vga; }

// An MDA has no frame bit; with one the object phase is reached.
sim::Config measurable(sim::Family family, int mode, int crtc_reads) {
  sim::Config config = machine_config(family, mode);
  config.crtc_reads = crtc_reads;
  if (family == sim::Family::mda) config.signal = "frame=low";
  return config;
}

// Index 0x11 is never written where it does not read back, and register
// 0x00 never gets a value below the line's own (nor below 0xF8, the long
// end's shorter value, where the line is longer still).
void expect_writes_keep_the_line(const sim::Machine& machine, uint8_t r0) {
  for (const sim::CrtcWrite& write : machine.crtc_writes()) {
    if (!reads_back(machine.family())) {
      EXPECT_NE(write.index, 0x11) << "at " << write.at_ps;
    }
    if (write.index == 0x00) {
      EXPECT_GE(write.value, std::min<uint8_t>(r0, 0xF8)) << "at " << write.at_ps;
    }
  }
}

void expect_figures(const std::string& out, const sim::Truth& truth, double tolerance) {
  SCOPED_TRACE(out);
  EXPECT_LT(relative_error(value_of(out, "Horizontal frequency"), truth.line_hz), tolerance);
  EXPECT_LT(relative_error(value_of(out, "Vertikal   frequency"), truth.field_hz), tolerance);
  EXPECT_LT(relative_error(value_of(out, "Object     frequency"), truth.char_hz), tolerance);
  EXPECT_NE(out.find("Objects per line " + std::to_string(truth.chars_per_line) + ".\n"), std::string::npos);
}

struct ReadCase {
  sim::Family family;
  int crtc_reads;
};

std::string read_case_name(const testing::TestParamInfo<ReadCase>& info) {
  return std::string(sim::family_name(info.param.family)) + (info.param.crtc_reads == 0 ? "_00" : "_ff");
}

class every_read : public testing::TestWithParam<ReadCase> {};

}  // namespace

TEST_P(every_read, each_mode_measures_as_before_and_gets_its_register_0x00_back) {
  const ReadCase c = GetParam();
  for (const sim::Profile& profile : sim::profiles()) {
    if (profile.family != c.family) continue;
    SCOPED_TRACE("mode " + std::to_string(profile.mode));
    const sim::Config config = measurable(c.family, profile.mode, c.crtc_reads);
    ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 0) << run.output.err;
    expect_figures(run.output.out, sim::Machine(config).truth(), 2e-4);
    EXPECT_EQ(run.machine->crtc_register(0x00), profile.r0);
    EXPECT_EQ(run.machine->crtc_register(0x11), run.machine->bios_crtc_register(0x11));
    expect_writes_keep_the_line(*run.machine, profile.r0);
  }
}

TEST_P(every_read, a_sweep_measures_every_mode) {
  const ReadCase c = GetParam();
  // A mode set gives the MDA back its own signal, which has no frame bit.
  if (c.family == sim::Family::mda) GTEST_SKIP() << "no frame bit after a mode set";
  ProgramRun run = run_program(measurable(c.family, -1, c.crtc_reads), {"0", "14"});
  EXPECT_EQ(run.status, 0) << run.output.err;
  size_t measured = 0;
  for (const sim::Profile& profile : sim::profiles()) measured += profile.family == c.family;
  EXPECT_EQ(static_cast<size_t>(count_lines_starting(run.output.out, "Object     frequency: ")), measured)
      << run.output.out;
  for (const sim::CrtcWrite& write : run.machine->crtc_writes()) EXPECT_NE(write.index, 0x11);
}

INSTANTIATE_TEST_SUITE_P(cards, every_read,
                         testing::Values(ReadCase{sim::Family::mda, 0x00}, ReadCase{sim::Family::mda, 0xFF},
                                         ReadCase{sim::Family::hercules, 0x00},
                                         ReadCase{sim::Family::hercules, 0xFF}, ReadCase{sim::Family::cga, 0x00},
                                         ReadCase{sim::Family::cga, 0xFF}, ReadCase{sim::Family::ega, 0x00},
                                         ReadCase{sim::Family::ega, 0xFF}),
                         read_case_name);

namespace {

class every_custom_line : public testing::TestWithParam<sim::Family> {};

}  // namespace

// Register 0x00 from 0x20 to 0xFF and the line pulse (the blanking gap on a
// colour port, the horizontal retrace on a monochrome one) at the line's
// start, middle or end, 12 characters wide so that every poll sees it: the
// figures are the signal's, and register 0x00 gets the signal's value back,
// whether the controller reads back (the VGA) or not.
TEST_P(every_custom_line, custom_lines_measure_true_and_get_their_register_0x00_back) {
  const sim::Family family = GetParam();
  const bool mono = family == sim::Family::mda || family == sim::Family::hercules;
  const unsigned over_r0 = family == sim::Family::vga ? 5 : family == sim::Family::ega ? 2 : 1;
  for (unsigned r0 : {0x20u, 0x50u, 0x96u, 0xC8u, 0xF8u, 0xFFu}) {
    const unsigned chars = r0 + over_r0;
    for (unsigned start : {0u, chars / 2 - 6, chars - 12}) {
      const std::string window = std::to_string(start) + "-" + std::to_string(start + 12);
      sim::Config config = machine_config(family);
      config.signal = "r0=" + std::to_string(r0) + (mono ? ",frame=low,hretrace=" : ",hblank=") + window;
      SCOPED_TRACE(config.signal);
      ProgramRun run = run_program(config, {"auto"});
      EXPECT_EQ(run.status, 0) << run.output.err;
      if (run.status == 0) expect_figures(run.output.out, sim::Machine(config).truth(), 1e-4);
      EXPECT_EQ(run.machine->crtc_register(0x00), r0);
      expect_writes_keep_the_line(*run.machine, static_cast<uint8_t>(r0));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cards, every_custom_line, testing::ValuesIn(sim::ALL_FAMILIES),
                         [](const testing::TestParamInfo<sim::Family>& family) {
                           return std::string(sim::family_name(family.param));
                         });

// A read of 0x00 taken as a value would be a line of one character.
TEST(read_crtc_registers, a_6845_that_reads_0x00_is_not_believed) {
  ProgramRun run = run_program(machine_config(sim::Family::cga, 3), {"auto"});
  EXPECT_EQ(run.status, 0) << run.output.err;
  for (const sim::CrtcWrite& write : run.machine->crtc_writes()) {
    if (write.index == 0x00) {
      EXPECT_TRUE(write.value == 0x71 || write.value == 0x7F) << int{write.value};
    }
  }
}
