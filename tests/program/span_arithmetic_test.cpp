#include <gtest/gtest.h>

#include <cstdint>

#include "timing/span_timer.h"
#include "timing/vertical.h"

TEST(span_value, counter_wrapping_between_samples) {
  // 192 line periods of 38 ticks, although the counter wrapped between T0 and T1.
  EXPECT_EQ(span_value(0x0010, 0xFFEA, 0xFFC4, 0xE31E), 7296);
  // 16 frames of 19886 ticks last 318176 ticks, which comes back modulo 65536.
  EXPECT_EQ(span_value(0x8000, 0x3252, 0xE4A4, 0xBC16), 318176 % 65536);
}

// The constants follow from the PIT's crystal: 14.31818 MHz / 12 = 3579545 / 3 Hz.
TEST(span_constants, follow_from_the_pit_input_clock) {
  EXPECT_EQ(PIT_HZ, 3579545.0 / 3);
  EXPECT_EQ(static_cast<long double>(K_LINE), static_cast<long double>(LINES_PER_SPAN) * 3579545 / 3);
}

// The product of spans and K_LINE is exact, so the rate of many spans is
// the rate of one span of their mean length, to the last bit.
TEST(line_rate, many_spans_give_the_rate_of_their_mean_span) {
  for (uint32_t ticks : {7280u, 7281u, 12345u, 65535u}) {
    const double one = line_rate(1, ticks);
    EXPECT_DOUBLE_EQ(one, LINES_PER_SPAN * PIT_HZ / ticks) << ticks;
    EXPECT_EQ(line_rate(1024, 1024 * ticks), one) << ticks;
    EXPECT_EQ(line_rate(65535, 65535 * ticks), one) << ticks;
  }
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
