// The edge waits' poll on a 4.77 MHz 8088, as the simulated PC's time of one
// port access: a group of eight status reads takes 7 x 25 + 35 = 210 clocks
// (src/hw/dos86/edge_samples.asm; tools/clock88 counts it from QEMU's run),
// 26.25 clocks a read; the wait it replaced took 35 clocks a read. The EGA's
// 350-line modes (display-enable gaps of 5.4 to 6.9 us) and the VGA (6.36 us)
// give their line rate at the first and not at the second.
//
// A sample's path: from the status read that sees an edge to the first read
// of the next wait's second half, which must come within the next line's
// pulse, the 8088 takes 133 clocks (223 before the waits were written out
// for each sample). The simulator charges the code between a latch and the
// next status read to the latch's three PIT accesses, so that the edge read,
// the three PIT accesses and the first half's read add up to that path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

constexpr double CLOCK_HZ = 14'318'180.0 / 3;
constexpr double GROUP_CLOCKS = 7 * 25 + 35;
constexpr double GROUP_READS = 8;
constexpr double OLD_PASS_CLOCKS = 35;
constexpr double SAMPLE_PATH_CLOCKS = 133;
constexpr double OLD_SAMPLE_PATH_CLOCKS = 223;

uint64_t ps_of_clocks(double clocks) { return static_cast<uint64_t>(std::llround(clocks / CLOCK_HZ * 1e12)); }

struct Case {
  sim::Family family;
  int mode;
};
constexpr Case FAST_LINE_PULSES[] = {
    {sim::Family::ega, 0x00}, {sim::Family::ega, 0x03}, {sim::Family::ega, 0x10},
    {sim::Family::vga, 0x03}, {sim::Family::vga, 0x12},
};

std::string label_of(const Case& c, uint64_t io_ps) {
  return std::string(sim::family_name(c.family)) + " mode " + std::to_string(c.mode) + " --io-ns " +
         std::to_string(io_ps / 1000);
}

// The PIT access's cost that makes the path from an edge's read through the
// latch (1 OUT, 2 INs) and the first half's read come to `path_clocks`.
uint64_t pit_ps_of_path(double path_clocks) {
  return ps_of_clocks((path_clocks - 2 * GROUP_CLOCKS / GROUP_READS) / 3);
}

TEST(poll_8088, the_ega_350_line_modes_and_the_vga_give_a_line_rate_at_the_grouped_reads_and_sample_path) {
  const uint64_t io_ps = ps_of_clocks(GROUP_CLOCKS / GROUP_READS);
  for (const Case& c : FAST_LINE_PULSES) {
    sim::Config config = machine_config(c.family, c.mode);
    config.io_ps = io_ps;
    config.pit_io_ps = pit_ps_of_path(SAMPLE_PATH_CLOCKS);
    ProgramRun run = run_program(config, {"auto"});
    SCOPED_TRACE(label_of(c, io_ps) + "\n" + run.output.out + run.output.err.substr(0, 2000));
    double line_hz = value_of(run.output.out, "Horizontal frequency");
    Uncertainty u = uncertainty_of(run.output.out);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(within_stated(line_hz, sim::Machine(config).truth().line_hz, u.line_ppm)) << line_hz;
  }
}

TEST(poll_8088, the_old_35_clock_pass_gave_them_none) {
  const uint64_t io_ps = ps_of_clocks(OLD_PASS_CLOCKS);
  for (const Case& c : FAST_LINE_PULSES) {
    sim::Config config = machine_config(c.family, c.mode);
    config.io_ps = io_ps;
    ProgramRun run = run_program(config, {"auto"});
    SCOPED_TRACE(label_of(c, io_ps));
    EXPECT_TRUE(std::isnan(value_of(run.output.out, "Horizontal frequency")));
    EXPECT_EQ(run.status, 2);
  }
}

// The VGA's line and pulse are 182 clocks: 223 from a sample's edge to the
// next wait's reads took every sample after T0 a line late.
TEST(poll_8088, the_old_sample_path_gave_the_vga_no_line_rate) {
  constexpr Case VGA_MODES[] = {{sim::Family::vga, 0x03}, {sim::Family::vga, 0x12}};
  const uint64_t io_ps = ps_of_clocks(GROUP_CLOCKS / GROUP_READS);
  for (const Case& c : VGA_MODES) {
    sim::Config config = machine_config(c.family, c.mode);
    config.io_ps = io_ps;
    config.pit_io_ps = pit_ps_of_path(OLD_SAMPLE_PATH_CLOCKS);
    ProgramRun run = run_program(config, {"auto"});
    SCOPED_TRACE(label_of(c, io_ps));
    EXPECT_TRUE(std::isnan(value_of(run.output.out, "Horizontal frequency")));
    EXPECT_NE(run.output.err.find("sampled a line late"), std::string::npos);
    EXPECT_EQ(run.status, 2);
  }
}

}  // namespace

namespace {

// A line of 22 us with a pulse of 6.7 us, read every 6.2 us: the latch's three
// port accesses and the next wait's first read take longer than the line and
// its pulse, and T1 comes a line late. The 196-line frame then lets the spans
// run through vertical blanking unseen: once they gave 33.5 kHz for 44.7 kHz.
TEST(poll_8088, samples_a_line_late_give_no_line_rate) {
  sim::Config config = machine_config(sim::Family::cga, 3);
  config.signal = "r0=39,hblank=28-39";
  config.io_ps = 6200 * 1000;
  ProgramRun run = run_program(config, {"auto"});
  SCOPED_TRACE(run.output.out);
  EXPECT_TRUE(std::isnan(value_of(run.output.out, "Horizontal frequency")));
  EXPECT_NE(run.output.err.find("sampled a line late"), std::string::npos);
  EXPECT_EQ(run.status, 2);
  // Read fast enough, the same signal gives its line rate.
  config.io_ps = 1000 * 1000;
  run = run_program(config, {"auto"});
  EXPECT_TRUE(within_stated(value_of(run.output.out, "Horizontal frequency"), sim::Machine(config).truth().line_hz,
                            uncertainty_of(run.output.out).line_ppm));
}

}  // namespace
