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

// What each family's controller gives on a read: a 6845 answers its
// write-only registers (R0-R13) with 0x00, or 0xFF where the bus floats;
// its cursor (R14) reads back and its light pen latch (R16-R17) reads 0 and
// ignores writes. The EGA's write-only registers read what the bus holds,
// its 0x0C-0x0F read back and 0x10-0x11 give the light pen latch, while a
// write there reaches the vertical retrace registers. The VGA reads back
// every register and the index.
TEST(machine_in, each_family_reads_its_crtc_registers_as_its_chips_do) {
  const struct {
    sim::Family family;
    int crtc_reads;
    uint8_t r0, r11, r17, index;
    bool r17_written;  // a write to index 0x11 is stored
  } cases[] = {
      {F::mda, -1, 0x00, 0x00, 0x00, 0x00, false},      {F::mda, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, false},
      {F::hercules, -1, 0x00, 0x00, 0x00, 0x00, false}, {F::hercules, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, false},
      {F::cga, -1, 0x00, 0x00, 0x00, 0x00, false},      {F::cga, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, false},
      {F::cga, 0x00, 0x00, 0x00, 0x00, 0x00, false},    {F::ega, -1, 0xFF, 0xFF, 0x00, 0xFF, true},
      {F::ega, 0x00, 0x00, 0x00, 0x00, 0x00, true},     {F::vga, -1, 0x5F, 0x00, 0x8E, 0x11, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sim::family_name(c.family)) + " " + std::to_string(c.crtc_reads));
    sim::Config config = config_of(c.family);
    config.crtc_reads = c.crtc_reads;
    sim::Machine m(config);
    const uint16_t base = m.bda_word(0x63);
    EXPECT_EQ(read_crtc(m, base, 0x00), c.r0);
    EXPECT_EQ(read_crtc(m, base, 0x0B), c.r11);
    EXPECT_EQ(read_crtc(m, base, 0x11), c.r17);
    EXPECT_EQ(m.in(base), c.index);
    write_crtc(m, base, 0x0E, 0x12);
    EXPECT_EQ(read_crtc(m, base, 0x0E), 0x12);

    const uint8_t bios_value = m.bios_crtc_register(0x11);
    write_crtc(m, base, 0x11, 0x7F);
    EXPECT_EQ(m.crtc_register(0x11), c.r17_written ? 0x7F : bios_value);
    EXPECT_EQ(read_crtc(m, base, 0x11), c.family == F::vga ? 0x7F : 0x00);
    ASSERT_FALSE(m.crtc_writes().empty());
    EXPECT_EQ(m.crtc_writes().back().index, 0x11);
    EXPECT_EQ(m.crtc_writes().back().value, 0x7F);
  }
}
