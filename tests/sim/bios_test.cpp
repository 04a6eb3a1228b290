// The CRT controller's register file as the program sees it, and the BIOS
// video service with the data area it keeps.
#include <gtest/gtest.h>

#include <string>

#include "probe.h"
#include "sim/attach.h"

namespace {

using F = sim::Family;

uint8_t read_crtc(sim::Machine& m, uint16_t base, uint8_t index) {
  m.out(base, index);
  return m.in(static_cast<uint16_t>(base + 1));
}

void write_crtc(sim::Machine& m, uint16_t base, uint8_t index, uint8_t value) {
  m.out(base, index);
  m.out(static_cast<uint16_t>(base + 1), value);
}

}  // namespace

TEST(machine_in, the_crtc_answers_at_the_port_its_mode_has) {
  const struct {
    sim::Family family;
    uint16_t base;
    uint8_t r0;
  } cases[] = {
      {F::mda, 0x3B4, 0x61}, {F::hercules, 0x3B4, 0x61}, {F::cga, 0x3D4, 0x71},
      {F::ega, 0x3D4, 0x5B}, {F::vga, 0x3D4, 0x5F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::family_name(c.family));
    sim::Machine m(config_of(c.family));
    EXPECT_EQ(m.crtc_register(0x00), c.r0);
    EXPECT_EQ(m.bda_word(0x63), c.base);
    if (c.family == F::vga) {
      EXPECT_EQ(read_crtc(m, c.base, 0x11) & 0x80, 0x80);  // protected after the mode set
    }
    // The other controller's ports are not there.
    const uint16_t other = c.base == 0x3D4 ? 0x3B4 : 0x3D4;
    EXPECT_EQ(read_crtc(m, other, 0x00), 0xFF);
    EXPECT_EQ(m.in(0x2F8), 0xFF);
  }
}

TEST(machine_out, vga_register_0x11_bit_7_locks_registers_0_to_7) {
  sim::Machine m(config_of(F::vga));
  const double line_hz = m.truth().line_hz;
  write_crtc(m, 0x3D4, 0x00, 0x6D);
  write_crtc(m, 0x3D4, 0x07, 0x00);
  EXPECT_EQ(m.crtc_register(0x00), 0x5F);
  EXPECT_NE(m.crtc_register(0x07), 0x00);
  EXPECT_EQ(m.truth().line_hz, line_hz);
  write_crtc(m, 0x3D4, 0x13, 0x55);  // above 7: not locked
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x13), 0x55);

  const uint8_t vre = read_crtc(m, 0x3D4, 0x11);
  write_crtc(m, 0x3D4, 0x11, vre & 0x7F);
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x11), vre & 0x7F);
  write_crtc(m, 0x3D4, 0x00, 0x6D);
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x00), 0x6D);
  EXPECT_EQ(m.truth().chars_per_line, 0x6Du + 5);

  m.bios_set_mode(0x03);  // the BIOS locks them again
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x11) & 0x80, 0x80);
  EXPECT_EQ(read_crtc(m, 0x3D4, 0x00), 0x5F);
}

TEST(machine_out, other_families_take_register_0_without_a_lock) {
  for (sim::Family family : {F::mda, F::hercules, F::cga, F::ega}) {
    SCOPED_TRACE(sim::family_name(family));
    sim::Machine m(config_of(family));
    const uint16_t base = m.bda_word(0x63);
    write_crtc(m, base, 0x11, 0x80);
    write_crtc(m, base, 0x00, 0x70);
    EXPECT_EQ(m.crtc_register(0x00), 0x70);
    EXPECT_EQ(m.truth().chars_per_line, family == F::ega ? 0x72u : 0x71u);
  }
}

TEST(bios_set_mode, sets_the_raster_clears_and_records_the_mode) {
  sim::Machine m(config_of(F::vga));
  for (const sim::Profile& p : sim::profiles()) {
    if (p.family != F::vga) continue;
    SCOPED_TRACE(p.mode);
    const bool mono = p.mode == 7 || p.mode == 0x0F;  // the VGA's monochrome modes
    const uint64_t before = m.now_ps();
    m.bios_set_mode(p.mode);
    const uint64_t took = m.now_ps() - before;
    EXPECT_GE(took, 10 * PS_PER_MS);  // clearing the display memory
    EXPECT_LE(took, 50 * PS_PER_MS);
    EXPECT_EQ(m.bda_byte(0x49), p.mode);
    EXPECT_EQ(m.video_mode(), p.mode);
    EXPECT_EQ(m.bda_word(0x63), mono ? 0x3B4 : 0x3D4);
    EXPECT_EQ(m.crtc_register(0x00), p.r0);
    EXPECT_EQ(m.crtc_register(0x11) & 0x80, 0x80);
    EXPECT_DOUBLE_EQ(m.truth().line_hz, p.line_hz);
    EXPECT_DOUBLE_EQ(m.truth().field_hz, p.frame_hz);
    // The status port moves with the controller.
    EXPECT_NE(m.in(mono ? 0x3BA : 0x3DA), 0xFF);
    EXPECT_EQ(m.in(mono ? 0x3DA : 0x3BA), 0xFF);
  }
}

TEST(bios_set_mode, leaves_everything_as_it_was_for_a_mode_the_bios_lacks) {
  const struct {
    sim::Family family;
    uint8_t mode;
  } cases[] = {
      {F::mda, 0x03}, {F::hercules, 0x00}, {F::cga, 0x07}, {F::cga, 0x0D},
      {F::ega, 0x07}, {F::ega, 0x13}, {F::vga, 0x08}, {F::vga, 0x14}, {F::vga, 0x7F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sim::family_name(c.family)) + " " + std::to_string(c.mode));
    sim::Machine m(config_of(c.family));
    const uint16_t base = m.bda_word(0x63);
    write_crtc(m, base, 0x11, 0x00);
    write_crtc(m, base, 0x00, 0x40);
    const uint8_t mode = m.bda_byte(0x49);
    const sim::Truth truth = m.truth();
    m.bios_set_mode(c.mode);
    EXPECT_EQ(m.bda_byte(0x49), mode);
    EXPECT_EQ(m.video_mode(), mode);
    EXPECT_EQ(m.bda_word(0x63), base);
    EXPECT_EQ(m.crtc_register(0x00), 0x40);
    EXPECT_EQ(m.crtc_register(0x11) & 0x80, 0);
    EXPECT_EQ(m.truth().chars_per_line, truth.chars_per_line);
  }
}

TEST(bios_set_mode, a_family_accepts_exactly_its_modes) {
  for (sim::Family family : sim::ALL_FAMILIES) {
    std::string accepted;
    sim::Machine m(config_of(family));
    for (unsigned mode = 0; mode < 0x80; ++mode) {
      m.bios_set_mode(static_cast<uint8_t>(mode));
      if (m.bda_byte(0x49) == mode) accepted += std::to_string(mode) + " ";
    }
    std::string profiled;
    for (const sim::Profile& p : sim::profiles()) {
      if (p.family == family) profiled += std::to_string(p.mode) + " ";
    }
    EXPECT_EQ(accepted, profiled) << sim::family_name(family);
  }
}

TEST(machine, starts_in_the_familys_text_mode_or_the_one_asked_for) {
  EXPECT_EQ(sim::Machine(config_of(F::mda)).video_mode(), 7);
  EXPECT_EQ(sim::Machine(config_of(F::hercules)).video_mode(), 7);
  EXPECT_EQ(sim::Machine(config_of(F::cga)).video_mode(), 3);
  EXPECT_EQ(sim::Machine(config_of(F::ega)).video_mode(), 3);
  EXPECT_EQ(sim::Machine(config_of(F::vga)).video_mode(), 3);
  sim::Machine vga_12(config_of(F::vga, 0x12));
  EXPECT_EQ(vga_12.bda_byte(0x49), 0x12);
  EXPECT_EQ(vga_12.truth().lines_per_field, 525);
  EXPECT_THROW(sim::Machine(config_of(F::cga, 0x07)), std::invalid_argument);
  EXPECT_THROW(sim::Machine(config_of(F::vga, 0x80)), std::invalid_argument);
  sim::Config zero_io;
  zero_io.io_ps = 0;
  EXPECT_THROW(sim::Machine{zero_io}, std::invalid_argument);
}

TEST(machine, every_access_costs_simulated_time) {
  sim::Config config;
  config.io_ps = 2500;
  sim::Machine m(config);
  uint64_t t = m.now_ps();
  m.in(0x3DA);
  EXPECT_EQ(m.now_ps() - t, 2500u);
  t = m.now_ps();
  m.out(0x3D4, 0);
  EXPECT_EQ(m.now_ps() - t, 2500u);
  t = m.now_ps();
  m.bda_word(0x63);
  EXPECT_GT(m.now_ps(), t);
  t = m.now_ps();
  m.cli();
  m.sti();
  EXPECT_GT(m.now_ps(), t);
  t = m.now_ps();
  m.bios_key_waiting();
  EXPECT_GE(m.now_ps() - t, PS_PER_US);
  EXPECT_THROW(m.bda_byte(0x100), sim::Fault);
}

TEST(scoped_attach, detaches_however_the_scope_is_left) {
  sim::Machine machine(config_of(F::vga));
  ASSERT_EQ(sim::attached(), nullptr);
  try {
    sim::ScopedAttach attached(machine);
    EXPECT_EQ(sim::attached(), &machine);
    throw sim::Fault("a use the hardware would not survive");
  } catch (const sim::Fault&) {
  }
  EXPECT_EQ(sim::attached(), nullptr);
}
