// Each selectable fault shows at the ports, and only where it should.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "probe.h"

namespace {

using F = sim::Family;

// The bits of the status port that changed during one 50 ms stretch.
uint8_t changing_bits(sim::Machine& m, uint16_t port) {
  uint8_t set = 0, clear = 0;
  const uint64_t end = m.now_ps() + 50 * PS_PER_MS;
  while (m.now_ps() < end) {
    const uint8_t status = m.in(port);
    set |= status;
    clear |= static_cast<uint8_t>(~status);
  }
  return set & clear;
}

uint16_t latch(sim::Machine& m) {
  m.out(0x43, 0x00);
  const uint8_t low = m.in(0x40);
  return static_cast<uint16_t>(m.in(0x40) << 8 | low);
}

bool pit_counts(sim::Machine& m) {
  m.out(0x43, 0x34);
  m.out(0x40, 0);
  m.out(0x40, 0);
  const uint16_t first = latch(m);
  m.advance_ps(PS_PER_MS);
  return latch(m) != first;
}

bool r0_takes(sim::Machine& m) {
  const uint16_t base = 0x3D4;
  m.out(base, 0x11);
  m.out(base + 1, 0x0E);
  m.out(base, 0x00);
  m.out(base + 1, 0x6D);
  m.advance_ps(PS_PER_MS);
  return m.crtc_register(0x00) == 0x6D && m.truth().chars_per_line == 0x6D + 5;
}

}  // namespace

TEST(machine, each_fault_breaks_its_own_part_only) {
  const struct {
    const char* name;
    sim::Family family;
    sim::Faults faults;
    std::function<bool(sim::Machine&)> healthy;
  } cases[] = {
      {"pit stopped", F::vga, sim::only(&sim::Faults::pit_stopped), pit_counts},
      {"vga line bit", F::vga, sim::only(&sim::Faults::line_bit_stuck),
       [](sim::Machine& m) { return changing_bits(m, 0x3DA) == 0x09; }},
      {"vga frame bit", F::vga, sim::only(&sim::Faults::frame_bit_stuck),
       [](sim::Machine& m) { return changing_bits(m, 0x3DA) == 0x09; }},
      {"hercules line bit", F::hercules, sim::only(&sim::Faults::line_bit_stuck),
       [](sim::Machine& m) { return changing_bits(m, 0x3BA) == 0x81; }},
      {"hercules frame bit", F::hercules, sim::only(&sim::Faults::frame_bit_stuck),
       [](sim::Machine& m) { return changing_bits(m, 0x3BA) == 0x81; }},
      {"crtc word", F::cga, sim::only(&sim::Faults::bad_crtc_word),
       [](sim::Machine& m) { return m.bda_word(0x63) == 0x3D4 && m.bda_byte(0x63) == 0xD4; }},
      {"register 0", F::vga, sim::only(&sim::Faults::r0_writes_ignored), r0_takes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Config healthy = config_of(c.family);
    sim::Machine good(healthy);
    EXPECT_TRUE(c.healthy(good));
    sim::Config faulty = healthy;
    faulty.faults = c.faults;
    sim::Machine bad(faulty);
    EXPECT_FALSE(c.healthy(bad));
  }
  // What the stuck bits leave changing, and where the controller still is.
  sim::Machine stuck_line([] {
    sim::Config config;
    config.faults.line_bit_stuck = sim::ALWAYS;
    return config;
  }());
  EXPECT_EQ(changing_bits(stuck_line, 0x3DA), 0x08);
  sim::Machine stuck_frame([] {
    sim::Config config;
    config.family = F::hercules;
    config.faults.frame_bit_stuck = sim::ALWAYS;
    return config;
  }());
  EXPECT_EQ(changing_bits(stuck_frame, 0x3BA), 0x01);
  sim::Machine bad_word([] {
    sim::Config config;
    config.faults.bad_crtc_word = sim::ALWAYS;
    return config;
  }());
  EXPECT_EQ(bad_word.bda_word(0x63), 0x0000);
  bad_word.out(0x3D4, 0x00);
  EXPECT_EQ(bad_word.in(0x3D5), 0x5F);
}

TEST(machine, a_fault_is_in_force_from_its_onset_up_to_its_end) {
  const uint64_t onset = 100 * PS_PER_MS, end = 200 * PS_PER_MS;
  sim::Config config = config_of(F::vga);
  config.faults = sim::only(&sim::Faults::line_bit_stuck, {onset, end});
  sim::Machine m(config);
  EXPECT_EQ(changing_bits(m, 0x3DA), 0x09);  // 0 to 50 ms
  m.advance_ps(onset - m.now_ps());
  EXPECT_EQ(changing_bits(m, 0x3DA), 0x08);  // 100 to 150 ms
  m.advance_ps(end - m.now_ps());
  EXPECT_EQ(changing_bits(m, 0x3DA), 0x09);  // from 200 ms on

  // A counter that stops keeps the count it had, even through a reload.
  config.faults = sim::only(&sim::Faults::pit_stopped, {onset, sim::NEVER});
  sim::Machine pit(config);
  EXPECT_TRUE(pit_counts(pit));
  pit.advance_ps(onset - pit.now_ps());
  const uint16_t stopped = latch(pit);
  pit.advance_ps(PS_PER_MS);
  EXPECT_EQ(latch(pit), stopped);
  EXPECT_FALSE(pit_counts(pit));

  // Register 0x00 writes are taken up to the onset.
  config.faults = sim::only(&sim::Faults::r0_writes_ignored, {onset, sim::NEVER});
  sim::Machine r0(config);
  EXPECT_TRUE(r0_takes(r0));
  r0.advance_ps(onset - r0.now_ps());
  r0.out(0x3D4, 0x00);
  r0.out(0x3D5, 0x40);
  EXPECT_EQ(r0.crtc_register(0x00), 0x6D);
  EXPECT_EQ(r0.truth().chars_per_line, 0x6Du + 5);
}

TEST(machine, a_toggling_status_port_inverts_its_bits_at_every_read) {
  const struct {
    sim::Family family;
    int mode;
    uint16_t port;
    uint8_t toggled;
  } cases[] = {
      {F::mda, 7, 0x3BA, 0x09},  // no frame bit at 0x3BA: bits 0 and 3
      {F::hercules, 7, 0x3BA, 0x89},
      {F::cga, 3, 0x3DA, 0x09},
      {F::ega, 3, 0x3DA, 0x09},
      {F::vga, 3, 0x3DA, 0x09},
      {F::vga, 7, 0x3BA, 0x09},
  };
  const uint64_t onset = 30 * PS_PER_MS;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sim::family_name(c.family)) + " mode " + std::to_string(c.mode));
    sim::Config config = config_of(c.family, c.mode);
    sim::Machine healthy(config);
    config.faults = sim::only(&sim::Faults::status_toggle, {onset, sim::NEVER});
    sim::Machine m(config);
    // Before the onset the port shows the raster.
    while (m.now_ps() < onset) {
      ASSERT_EQ(m.in(c.port), healthy.in(c.port));
    }
    // From then on each read differs from the one before in exactly those
    // bits, however much or little time lies between them.
    uint8_t previous = m.in(c.port);
    for (uint64_t i = 0; i < 5000; ++i) {
      m.advance_ps(i * i % 7919 * PS_PER_US);
      const uint8_t now = m.in(c.port);
      ASSERT_EQ(now ^ previous, c.toggled) << i;
      previous = now;
    }
  }
}
