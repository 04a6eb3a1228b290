// The CRT controller's registers beyond register 0x00's lock: writes that
// take effect late, and registers that cannot be read back.
#include <gtest/gtest.h>

#include <string>

#include "probe.h"

namespace {

using F = sim::Family;

void write_crtc(sim::Machine& m, uint16_t base, uint8_t index, uint8_t value) {
  m.out(base, index);
  m.out(static_cast<uint16_t>(base + 1), value);
}

uint8_t read_crtc(sim::Machine& m, uint16_t base, uint8_t index) {
  m.out(base, index);
  return m.in(static_cast<uint16_t>(base + 1));
}

// The shortest time between two rising edges of status bit 0 over the next
// few lines, in picoseconds: the line period, to the resolution of a poll.
uint64_t line_period_ps(sim::Machine& m) {
  auto rising_edge = [&m] {
    while ((m.in(0x3DA) & 1) != 0) {}
    while ((m.in(0x3DA) & 1) == 0) {}
    return m.now_ps();
  };
  uint64_t last = rising_edge(), shortest = UINT64_MAX;
  for (int i = 0; i < 4; ++i) {
    const uint64_t now = rising_edge();
    shortest = std::min(shortest, now - last);
    last = now;
  }
  return shortest;
}

}  // namespace

TEST(machine_out, a_delayed_register_0_write_reaches_the_raster_after_its_delay) {
  sim::Config config = config_of(F::cga);
  config.r0_delay_ps = 50 * PS_PER_MS;
  sim::Machine m(config);
  const uint64_t line_114 = line_period_ps(m);  // 63.7 us
  EXPECT_NEAR(static_cast<double>(line_114), 114 / (14318180.0 / 8) * 1e12, 2.0 * PS_PER_US);

  // Two writes, the second before the first took effect: each takes effect
  // 50 ms after it was made.
  const uint64_t first = m.now_ps();
  write_crtc(m, 0x3D4, 0x00, 0x7F);  // 128 characters
  m.advance_ps(first + 10 * PS_PER_MS - m.now_ps());
  write_crtc(m, 0x3D4, 0x00, 0x63);  // 100 characters
  EXPECT_EQ(m.crtc_register(0x00), 0x63);  // stored at once

  m.advance_ps(first + 48 * PS_PER_MS - m.now_ps());
  EXPECT_EQ(line_period_ps(m), line_114);
  m.advance_ps(first + 51 * PS_PER_MS - m.now_ps());
  EXPECT_NEAR(static_cast<double>(line_period_ps(m)), static_cast<double>(line_114) * 128 / 114, 2.0 * PS_PER_US);
  m.advance_ps(first + 61 * PS_PER_MS - m.now_ps());
  EXPECT_NEAR(static_cast<double>(line_period_ps(m)), static_cast<double>(line_114) * 100 / 114, 2.0 * PS_PER_US);

  // A mode set drops what is still on its way.
  write_crtc(m, 0x3D4, 0x00, 0x7F);
  m.bios_set_mode(3);
  m.advance_ps(100 * PS_PER_MS);
  EXPECT_EQ(line_period_ps(m), line_114);
}

TEST(machine_out, a_delayed_write_reads_back_at_once_where_registers_read_back) {
  sim::Config config = config_of(F::vga);
  config.r0_delay_ps = 20 * PS_PER_MS;
  sim::Machine m(config);
  const uint64_t line_100 = line_period_ps(m);
  write_crtc(m, 0x3D4, 0x11, 0x0E);  // unlock 0x00-0x07
  write_crtc(m, 0x3D4, 0x00, 0x6D);  // 114 characters
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x00), 0x6D);
  EXPECT_EQ(line_period_ps(m), line_100);
  m.advance_ps(21 * PS_PER_MS);
  EXPECT_NEAR(static_cast<double>(line_period_ps(m)), static_cast<double>(line_100) * 1.14, 2.0 * PS_PER_US);
}

// Register 0x11 is write-only on the 6845 (R17, the light pen's low byte,
// on a real one) and on the EGA (vertical retrace end): a read gives 0xFF,
// while what was written is kept. The VGA reads it back.
TEST(machine_in, register_0x11_reads_back_on_the_vga_only_and_keeps_what_was_written) {
  const struct {
    sim::Family family;
    uint8_t bios_value;
  } cases[] = {{F::mda, 0x00}, {F::hercules, 0x00}, {F::cga, 0x00}, {F::ega, 0x0B}, {F::vga, 0x8E}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::family_name(c.family));
    sim::Machine m(config_of(c.family));
    const uint16_t base = m.bda_word(0x63);
    EXPECT_EQ(m.bios_crtc_register(0x11), c.bios_value);
    EXPECT_EQ(m.crtc_register(0x11), c.bios_value);
    EXPECT_EQ(read_crtc(m, base, 0x11), c.family == F::vga ? c.bios_value : 0xFF);
    write_crtc(m, base, 0x11, 0x7F);
    EXPECT_EQ(m.crtc_register(0x11), 0x7F);
    EXPECT_EQ(m.bios_crtc_register(0x11), c.bios_value);
    EXPECT_EQ(read_crtc(m, base, 0x11), c.family == F::vga ? 0x7F : 0xFF);
    ASSERT_FALSE(m.crtc_writes().empty());
    EXPECT_EQ(m.crtc_writes().back().index, 0x11);
    EXPECT_EQ(m.crtc_writes().back().value, 0x7F);
  }
}
