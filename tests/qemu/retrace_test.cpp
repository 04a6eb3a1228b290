// QEMU's VGA timing, timed on the status port with PIT channel 0 by a probe
// (tests/qemu/com/retrace_probe.asm), against the timing model in
// qemu_vga_timing.h that the checks of RASTIMER.COM expect.
#include <string>

#include <gtest/gtest.h>

#include "qemu_run.h"
#include "qemu_vga_timing.h"

namespace {

constexpr double QEMU_PIT_HZ = 1193182.0;  // QEMU's PIT input clock
constexpr unsigned HT_STEP = 14;           // the probe's change of CR00

// The probe's "NAME TTTTTTTT lines NNNN" or "... frames NNNN": periods per second.
double rate_from(const std::string& out, const std::string& name) {
  for (const std::string& line : lines_of(out)) {
    if (line.rfind(name + " ", 0) != 0) continue;
    const unsigned long ticks = std::stoul(line.substr(name.size() + 1, 8), nullptr, 16);
    const unsigned long periods = std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16);
    return static_cast<double>(periods) * QEMU_PIT_HZ / static_cast<double>(ticks);
  }
  ADD_FAILURE() << "the probe wrote no line " << name;
  return 0;
}

}  // namespace

TEST(qemu_vga_timing, matches_the_status_port_timed_with_the_pit) {
  for (const VgaMode& mode : {MODE_03, MODE_0D, MODE_0E, MODE_12, MODE_13}) {
    const std::string number = hex_byte(static_cast<unsigned>(mode.number));
    SCOPED_TRACE("mode " + number);
    const RunOutput output =
        run_com({.com = test_com("retrace_probe"), .mode = number}, "probe-" + number);
    ASSERT_EQ(output.status, 0);

    const VgaRegisters& r = mode.registers;
    EXPECT_EQ(lines_of(output.out).at(0), "registers misc " + hex_byte(r.misc) + " sr01 " +
                                              hex_byte(r.sr01) + " cr00 " + hex_byte(r.cr00) +
                                              " cr06 " + hex_byte(r.cr06) + " cr07 " +
                                              hex_byte(r.cr07));

    const double line = rate_from(output.out, "line-ticks");
    const double longer_line = rate_from(output.out, "alt-line-ticks");
    const double frame = rate_from(output.out, "frame-ticks");
    const double objects = line * longer_line / (line - longer_line) * HT_STEP;

    EXPECT_NEAR(line / qemu_line_rate(r), 1.0, 1e-4) << line;
    EXPECT_NEAR(frame / qemu_frame_rate(r), 1.0, 1e-4) << frame;
    EXPECT_NEAR(objects / qemu_object_rate(r), 1.0, 1e-4) << objects;
  }
}
