// The raster through the status port, timed to the picosecond, against the
// true timing of every BIOS mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "probe.h"

namespace {

struct TrueTiming {
  sim::Family family;
  uint8_t mode;
  double line_hz, frame_hz;
  unsigned chars, lines;
};

using F = sim::Family;
// From the adapters' crystals and their BIOSes' register values; EGA modes
// 0 and 1 are the 350-line display's 40-column text at 16.257 MHz / 2.
const TrueTiming TRUE_TIMING[] = {
    {F::mda, 0x07, 18432.0, 49.816, 98, 370},      {F::hercules, 0x07, 18140.6, 49.029, 98, 370},
    {F::cga, 0x00, 15699.8, 59.923, 57, 262},      {F::cga, 0x01, 15699.8, 59.923, 57, 262},
    {F::cga, 0x02, 15699.8, 59.923, 114, 262},     {F::cga, 0x03, 15699.8, 59.923, 114, 262},
    {F::cga, 0x04, 15699.8, 59.923, 57, 262},      {F::cga, 0x05, 15699.8, 59.923, 57, 262},
    {F::cga, 0x06, 15699.8, 59.923, 57, 262},      {F::ega, 0x00, 21618.4, 59.067, 47, 366},
    {F::ega, 0x01, 21618.4, 59.067, 47, 366},      {F::ega, 0x02, 21850.8, 59.702, 93, 366},
    {F::ega, 0x03, 21850.8, 59.702, 93, 366},      {F::ega, 0x04, 15699.8, 59.923, 57, 262},
    {F::ega, 0x05, 15699.8, 59.923, 57, 262},      {F::ega, 0x06, 15699.8, 59.923, 114, 262},
    {F::ega, 0x0D, 15699.8, 59.923, 57, 262},      {F::ega, 0x0E, 15699.8, 59.923, 114, 262},
    {F::ega, 0x10, 21850.8, 59.702, 93, 366},      {F::vga, 0x00, 31468.9, 70.087, 50, 449},
    {F::vga, 0x01, 31468.9, 70.087, 50, 449},      {F::vga, 0x02, 31468.9, 70.087, 100, 449},
    {F::vga, 0x03, 31468.9, 70.087, 100, 449},     {F::vga, 0x04, 31468.75, 70.086, 50, 449},
    {F::vga, 0x05, 31468.75, 70.086, 50, 449},     {F::vga, 0x06, 31468.75, 70.086, 100, 449},
    {F::vga, 0x07, 31468.9, 70.087, 100, 449},     {F::vga, 0x0D, 31468.75, 70.086, 50, 449},
    {F::vga, 0x0E, 31468.75, 70.086, 100, 449},    {F::vga, 0x0F, 31468.75, 70.086, 100, 449},
    {F::vga, 0x10, 31468.75, 70.086, 100, 449},    {F::vga, 0x11, 31468.75, 59.940, 100, 525},
    {F::vga, 0x12, 31468.75, 59.940, 100, 525},    {F::vga, 0x13, 31468.75, 70.086, 100, 449},
};

std::string name_of(sim::Family family, int mode) {
  return std::string(sim::family_name(family)) + " mode " + std::to_string(mode);
}

// Where a machine shows its raster: the status port named by the BIOS data
// area, and the frame bit with its level during retrace.
struct StatusBits {
  uint16_t port;
  uint8_t frame_mask;  // 0: none
  bool retrace_level;
};

StatusBits status_bits(const sim::Config& config) {
  sim::Machine machine(config);
  const uint16_t port = static_cast<uint16_t>(machine.bda_word(0x63) + 6);
  if (config.family == F::mda) return {port, 0, false};
  if (config.family == F::hercules) return {port, 0x80, false};
  return {port, 0x08, true};
}

// Times the line bit over 195 lines from the first line after vertical
// retrace, and the frame bit over 3 frames (fields), each to within the
// picosecond that every edge is rounded to.
void expect_raster_timing(const sim::Config& config, double line_hz, double lines_per_field) {
  const StatusBits bits = status_bits(config);
  Probe probe{config, [](sim::Machine&) {}, bits.port};
  const double line_ps = 1e12 / line_hz;
  const auto line = static_cast<uint64_t>(line_ps);
  const auto frame = static_cast<uint64_t>(line_ps * lines_per_field);
  uint64_t after_retrace = 0;
  if (bits.frame_mask != 0) {
    const uint64_t start = probe.next_edge(bits.frame_mask, bits.retrace_level, 0, line / 2, 2 * frame);
    ASSERT_NE(start, 0u) << "no vertical retrace";
    after_retrace = probe.edge(bits.frame_mask, !bits.retrace_level, start, line / 2, frame);
    ASSERT_NE(after_retrace, 0u) << "vertical retrace does not end";
    const double fields = 3;
    const auto predicted = static_cast<uint64_t>(std::llround(static_cast<double>(after_retrace) + fields * line_ps * lines_per_field));
    const uint64_t later = probe.edge(bits.frame_mask, !bits.retrace_level, predicted - line, line / 2, 2 * line);
    ASSERT_NE(later, 0u) << "no end of retrace near " << predicted;
    EXPECT_NEAR(static_cast<double>(later - after_retrace), fields * line_ps * lines_per_field, 1.0)
        << "frame period";
  }
  const uint64_t char_ps = line / 200;
  const uint64_t first = probe.next_edge(0x01, true, after_retrace, char_ps, frame);
  ASSERT_NE(first, 0u) << "no line edge after retrace";
  // The program times 196 rising edges after the retrace: the last one is
  // 195 lines after the first.
  const auto predicted = static_cast<uint64_t>(std::llround(static_cast<double>(first) + 195 * line_ps));
  const uint64_t last = probe.edge(0x01, true, predicted - 4 * char_ps, char_ps, 8 * char_ps);
  ASSERT_NE(last, 0u) << "no line edge near " << predicted;
  EXPECT_NEAR(static_cast<double>(last - first), 195 * line_ps, 1.0) << "line period";
}

}  // namespace

TEST(profiles, hold_every_bios_mode_with_its_true_timing) {
  ASSERT_EQ(sim::profiles().size(), std::size(TRUE_TIMING));
  for (size_t i = 0; i < std::size(TRUE_TIMING); ++i) {
    const TrueTiming& t = TRUE_TIMING[i];
    const sim::Profile& p = sim::profiles()[i];
    SCOPED_TRACE(name_of(t.family, t.mode));
    EXPECT_EQ(p.family, t.family);
    EXPECT_EQ(p.mode, t.mode);
    EXPECT_NEAR(p.line_hz, t.line_hz, 0.05);
    EXPECT_NEAR(p.frame_hz, t.frame_hz, 0.0006);
    EXPECT_EQ(p.chars, t.chars);
    EXPECT_EQ(p.lines, t.lines);
    EXPECT_DOUBLE_EQ(p.line_hz, static_cast<double>(p.dot_hz) / p.dots_per_char / p.chars);
    EXPECT_DOUBLE_EQ(p.char_hz, p.line_hz * p.chars);
  }
}

TEST(machine_in, status_edges_keep_every_profiles_timing_to_the_picosecond) {
  for (const sim::Profile& p : sim::profiles()) {
    SCOPED_TRACE(name_of(p.family, p.mode));
    const sim::Config config = config_of(p.family, p.mode);
    const sim::Truth truth = sim::Machine(config).truth();
    EXPECT_DOUBLE_EQ(truth.line_hz, p.line_hz);
    EXPECT_DOUBLE_EQ(truth.field_hz, p.frame_hz);
    EXPECT_EQ(truth.chars_per_line, p.chars);
    EXPECT_FALSE(truth.interlaced);
    expect_raster_timing(config, p.line_hz, p.lines);
  }
}

TEST(machine_in, status_bits_without_a_vertical_retrace_never_change) {
  // The MDA has no retrace bit; a VGA in mode 7 answers at 0x3BA with bit 7 at 0.
  const struct {
    sim::Family family;
    uint8_t mode;
    uint8_t still;
    uint8_t moving;
  } cases[] = {{F::mda, 7, 0x80, 0x01}, {F::vga, 7, 0x80, 0x09}};
  for (const auto& c : cases) {
    SCOPED_TRACE(name_of(c.family, c.mode));
    sim::Machine m(config_of(c.family, c.mode));
    uint8_t seen_set = 0, seen_clear = 0;
    while (m.now_ps() < 50 * PS_PER_MS) {
      const uint8_t status = m.in(0x3BA);
      seen_set |= status;
      seen_clear |= static_cast<uint8_t>(~status);
    }
    EXPECT_EQ(seen_set & c.still, 0);
    EXPECT_EQ(seen_set & seen_clear & c.moving, c.moving);  // these bits did change
    EXPECT_EQ(m.in(0x3DA), 0xFF);  // no colour port
  }
}

TEST(machine_in, hercules_bit_7_is_low_during_the_16_retrace_lines) {
  sim::Machine m(config_of(F::hercules));
  const double line_ps = 1e12 / m.truth().line_hz;
  // Line 350 to 365 of each 370-line frame, from the power-on at line 0.
  for (uint64_t line = 340; line < 380; ++line) {
    const auto mid_line = static_cast<uint64_t>((static_cast<double>(line) + 0.5) * line_ps);
    m.advance_ps(mid_line - m.now_ps());
    const bool in_retrace = line % 370 >= 350 && line % 370 < 366;
    EXPECT_EQ((m.in(0x3BA) & 0x80) == 0, in_retrace) << "line " << line;
  }
}

TEST(machine_in, the_raster_has_not_drifted_by_a_picosecond_after_an_hour) {
  for (sim::Family family : {F::vga, F::cga, F::hercules}) {
    SCOPED_TRACE(sim::family_name(family));
    const sim::Config config = config_of(family);
    const StatusBits bits = status_bits(config);
    const sim::Truth truth = sim::Machine(config).truth();
    Probe probe{config, [](sim::Machine&) {}, bits.port};
    const double frame_ps = 1e12 / truth.field_hz;
    const auto step = static_cast<uint64_t>(1e12 / truth.line_hz / 2);
    const uint64_t first = probe.next_edge(bits.frame_mask, !bits.retrace_level, 0, step, 3 * PS_PER_S / 100);
    ASSERT_NE(first, 0u);
    const double frames = std::floor(3600 * truth.field_hz);
    const double predicted = static_cast<double>(first) + frames * frame_ps;
    const uint64_t later = probe.edge(bits.frame_mask, !bits.retrace_level, static_cast<uint64_t>(predicted) - 4 * step,
                                      step, 8 * step);
    EXPECT_NEAR(static_cast<double>(later), predicted, 1.5);
  }
}

TEST(machine_out, a_new_horizontal_total_counts_from_the_next_line) {
  const struct {
    sim::Family family;
    uint16_t crtc;
    uint8_t r0;
    double dot_hz;
    unsigned dots, chars_after;
  } cases[] = {
      {F::vga, 0x3D4, 0x6D, 28322000, 9, 114},
      {F::cga, 0x3D4, 0x7F, 14318180, 8, 128},
      {F::ega, 0x3D4, 0x69, 16257000, 8, 107},
      {F::hercules, 0x3B4, 0x6F, 16000000, 9, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::family_name(c.family));
    const sim::Config config = config_of(c.family);
    const uint16_t status = static_cast<uint16_t>(c.crtc + 6);
    const double old_line_ps = 1e12 / sim::Machine(config).truth().line_hz;
    const double new_line_ps = 1e12 * c.dots * c.chars_after / c.dot_hz;
    const auto char_ps = static_cast<uint64_t>(old_line_ps / 200);
    // A rising edge of the line bit in line 10; the write follows 1 us later,
    // before the line ends.
    Probe plain{config, [](sim::Machine&) {}, status};
    const uint64_t edge_10 = plain.next_edge(0x01, true, static_cast<uint64_t>(10 * old_line_ps), char_ps,
                                             static_cast<uint64_t>(old_line_ps));
    ASSERT_NE(edge_10, 0u);
    Probe written{config,
                  [&](sim::Machine& m) {
                    m.out(c.crtc, 0x11);  // the VGA's protection off
                    m.out(static_cast<uint16_t>(c.crtc + 1), 0x0E);
                    m.advance_ps(edge_10 + PS_PER_US - m.now_ps());
                    m.out(c.crtc, 0x00);
                    m.out(static_cast<uint16_t>(c.crtc + 1), c.r0);
                  },
                  status};
    const uint64_t edge_11 = written.next_edge(0x01, true, edge_10 + 3 * PS_PER_US, char_ps,
                                               static_cast<uint64_t>(2 * new_line_ps));
    const uint64_t edge_12 = written.next_edge(0x01, true, edge_11 + char_ps, char_ps,
                                               static_cast<uint64_t>(2 * new_line_ps));
    EXPECT_NEAR(static_cast<double>(edge_11 - edge_10), old_line_ps, 1.0) << "the line in progress";
    EXPECT_NEAR(static_cast<double>(edge_12 - edge_11), new_line_ps, 1.0) << "the next line";
  }
}

TEST(machine_in, an_interlaced_signal_starts_every_other_retrace_half_a_line_later) {
  sim::Config config = config_of(F::cga);
  config.signal = "interlace";
  const sim::Truth truth = sim::Machine(config).truth();
  EXPECT_TRUE(truth.interlaced);
  EXPECT_EQ(truth.lines_per_field, 262.5);
  EXPECT_DOUBLE_EQ(truth.field_hz, truth.line_hz / 262.5);
  expect_raster_timing(config, truth.line_hz, 262.5);

  // Retrace starts at line 224 of field 0 and at line 262 + 224 + 1/2 of the frame.
  Probe probe{config, [](sim::Machine&) {}, 0x3DA};
  const double line_ps = 1e12 / truth.line_hz;
  const auto step = static_cast<uint64_t>(line_ps / 4);
  const uint64_t field_0 = probe.next_edge(0x08, true, 0, step, static_cast<uint64_t>(300 * line_ps));
  const uint64_t field_1 = probe.next_edge(0x08, true, field_0 + step, step, static_cast<uint64_t>(300 * line_ps));
  const uint64_t field_2 = probe.next_edge(0x08, true, field_1 + step, step, static_cast<uint64_t>(300 * line_ps));
  EXPECT_NEAR(static_cast<double>(field_0), 224 * line_ps, 1.0);
  EXPECT_NEAR(static_cast<double>(field_1), (262 + 224.5) * line_ps, 1.0);
  EXPECT_NEAR(static_cast<double>(field_2), 525 * line_ps + 224 * line_ps, 1.0);
}

TEST(machine_in, a_custom_signal_slower_than_the_counter_can_span) {
  // 2604.2 Hz lines (below 3495.65 Hz) and 8.68 Hz frames (below 18.21 Hz).
  sim::Config config = config_of(F::cga);
  config.signal = "dot=1000000,char=8,r0=0x2F,lines=300";
  const sim::Truth truth = sim::Machine(config).truth();
  EXPECT_DOUBLE_EQ(truth.line_hz, 1e6 / 8 / 48);
  EXPECT_DOUBLE_EQ(truth.field_hz, 1e6 / 8 / 48 / 300);
  EXPECT_EQ(truth.chars_per_line, 48u);
  expect_raster_timing(config, truth.line_hz, 300);
}
