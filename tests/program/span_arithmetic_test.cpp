#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/extended.h"
#include "timing/span_timer.h"
#include "timing/vertical.h"

TEST(span_value, counter_wrapping_between_samples) {
  // 192 line periods of 38 ticks, although the counter wrapped between T0 and T1.
  EXPECT_EQ(span_value(0x0010, 0xFFEA, 0xFFC4, 0xE31E), 7296);
}

TEST(span_value, frame_span_longer_than_the_counter) {
  // 16 frames of 19886 ticks last 318176 ticks, which comes back modulo 65536.
  EXPECT_EQ(span_value(0x8000, 0x3252, 0xE4A4, 0xBC16), 318176 % 65536);
  EXPECT_EQ(span_value(0x8000, 0x3252, 0xE4A4, 0xBC16), 56032);
}

TEST(span_constants, have_their_exact_bits) {
  uint64_t pit_bits = 0;
  std::memcpy(&pit_bits, &PIT_HZ, sizeof pit_bits);
  EXPECT_EQ(pit_bits, 0x413234DDAAAAAAABull);
  uint32_t k_bits = 0;
  std::memcpy(&k_bits, &K_LINE, sizeof k_bits);
  EXPECT_EQ(k_bits, 0x4D5A7A64u);
  Extended k_line = ext_from_float(K_LINE);
  Extended exact = ext_from_u32(64u * 3579545u);
  EXPECT_EQ(k_line.significand, exact.significand);
  EXPECT_EQ(k_line.exponent, exact.exponent);
}

TEST(line_rate, worked_value) {
  // 1024 spans of 7280 ticks.
  double hz = line_rate(1024, 1024u * 7280u);
  EXPECT_EQ(hz, 31468.527472527472);
  char text[32];
  std::snprintf(text, sizeof text, "%10.6lf", hz / 1000);
  EXPECT_STREQ(text, " 31.468527");
}

struct RebuildCase {
  uint16_t reading;
  uint32_t expected_ticks;
  uint32_t span_ticks;
  int16_t residual;
};

TEST(rebuild_span, restores_lengths_past_16_bits) {
  const RebuildCase cases[] = {
      {14009, 79544, 79545, -1},            // 4 frames at 60 Hz, read modulo 65536
      {39800, 39772, 39800, -28},           // a reading larger than expected: no multiple added
      {0, 0x8000, 0x10000, -32768},         // exactly halfway: the larger multiple
      {20000, 21000, 20000, 1000},          // within the tolerance
      {20000, 18999, 20000, -1001},         // beyond it
      {56032, 318176 - 3, 318176, -3},      // 16 frames at 60 Hz
      {100, 65536u * 30 + 90, 65536u * 30 + 100, -10},
  };
  for (const RebuildCase& c : cases) {
    int16_t residual = 0;
    EXPECT_EQ(rebuild_span(c.reading, c.expected_ticks, &residual), c.span_ticks)
        << c.reading << " " << c.expected_ticks;
    EXPECT_EQ(residual, c.residual) << c.reading << " " << c.expected_ticks;
    EXPECT_EQ(static_cast<int64_t>(c.expected_ticks) - c.span_ticks, residual);
  }
}
