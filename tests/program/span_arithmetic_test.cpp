#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/extended.h"
#include "timing/object_frequency.h"
#include "timing/span_set.h"
#include "timing/span_timer.h"
#include "timing/vertical.h"

TEST(span_value, counter_wrapping_between_samples) {
  // 192 line periods of 38 ticks, although the counter wrapped between T0 and T1.
  EXPECT_EQ(span_value(0x0010, 0xFFEA, 0xFFC4, 0xE31E), 7296);
  // 16 frames of 19886 ticks last 318176 ticks, which comes back modulo 65536.
  EXPECT_EQ(span_value(0x8000, 0x3252, 0xE4A4, 0xBC16), 318176 % 65536);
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
  EXPECT_EQ(line_rate(1024, 1024u * 7280u), 31468.527472527472);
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

// The wrap test in 16-bit words against its definition in 32 bits, for every
// reading and the single lines around both of its bounds and between them.
TEST(span_wrapped, is_the_193_line_product_against_the_reading) {
  for (uint32_t line = 0; line < 700; ++line) {
    for (uint32_t ticks = 0; ticks <= 0xFFFF; ++ticks) {
      LineSpan span{static_cast<uint16_t>(ticks), static_cast<uint16_t>(line)};
      uint32_t long_reading = static_cast<uint16_t>(ticks + line);
      bool want = line * (LINES_PER_SPAN + 1u) >= long_reading + 0x8000u;
      if (span_wrapped(span) != want) FAIL() << "line " << line << " ticks " << ticks;
    }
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

// The rates as the x87 evaluates them in extended precision, each quotient
// rounded to double when it is stored: the program's results bit for bit.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64

namespace {

uint64_t bits_of(double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// splitmix64
uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

TEST(span_constants, ht_min_effect_is_0_005_to_64_bits) {
  long double want = 0.005L;
  unsigned char bytes[sizeof want] = {};
  std::memcpy(bytes, &want, sizeof want);
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  EXPECT_EQ(HT_MIN_EFFECT.significand, significand);
  EXPECT_EQ(HT_MIN_EFFECT.exponent, sign_exponent);
  EXPECT_FALSE(HT_MIN_EFFECT.negative);
}

TEST(rates, are_the_x87_extended_precision_results) {
  uint64_t state = 11;
  for (int i = 0; i < 1000000; ++i) {
    uint32_t spans = 1 + static_cast<uint32_t>(next_random(state) % 65535);
    // About 3000 to 70000 ticks a span, as from 18 kHz to 70 kHz lines.
    uint32_t ticks = spans * (3000 + static_cast<uint32_t>(next_random(state) % 67000));
    volatile double line_want = static_cast<double>(static_cast<long double>(spans) * K_LINE / ticks);
    ASSERT_EQ(bits_of(line_rate(spans, ticks)), bits_of(line_want)) << spans << " " << ticks;

    uint32_t frames = static_cast<uint32_t>(next_random(state) >> 40);
    uint32_t frame_ticks = static_cast<uint32_t>(next_random(state) >> 33) + 1;
    volatile double frame_want = static_cast<double>(static_cast<long double>(frames) * PIT_HZ / frame_ticks);
    ASSERT_EQ(bits_of(frame_rate(frames, frame_ticks)), bits_of(frame_want)) << frames << " " << frame_ticks;

    // Two line rates a few per cent apart, as from register values 14 or 7
    // characters apart; sometimes the same rate, whose difference is 0.
    double rate_base = line_rate(spans, ticks);
    double rate_alt = i % 1000 == 0 ? rate_base : line_rate(spans, ticks + ticks / (10 + i % 90));
    uint8_t step = i % 2 == 0 ? 14 : 7;
    long double quotient = static_cast<long double>(rate_alt) * rate_base / (static_cast<long double>(rate_base) - rate_alt);
    volatile double object_want = static_cast<double>(quotient * step);
    bool differ_want = std::fabs(static_cast<long double>(rate_base) - rate_alt) >= 0.005L * rate_base;
    double hz_object = 0;
    EXPECT_EQ(object_clock(rate_base, rate_alt, step, &hz_object), differ_want) << rate_base << " " << rate_alt;
    ASSERT_EQ(bits_of(hz_object), bits_of(object_want)) << rate_base << " " << rate_alt;
  }
}

#endif

// Once seeded, a span counts within half a line of the reference (7296 / 384
// = 19 ticks) and not one tick further, and its square goes into the spread.
TEST(span_set, counts_spans_within_half_a_line_of_the_reference) {
  struct Case {
    uint16_t ticks;
    bool counted;
  };
  const Case cases[] = {{7296, true}, {7315, true}, {7316, false}, {7277, true}, {7276, false}, {65535, false}};
  for (const Case& c : cases) {
    SpanSet set{};
    for (uint8_t i = 0; i < SPAN_SET_SEED; ++i) span_set_add(&set, 7296);
    span_set_add(&set, c.ticks);
    EXPECT_EQ(set.last_counted, c.counted) << c.ticks;
    int32_t d = c.ticks - 7296;
    EXPECT_EQ(set.sum_d2, c.counted ? static_cast<uint32_t>(d * d) : 0u) << c.ticks;
    EXPECT_EQ(set.counted, SPAN_SET_SEED + (c.counted ? 1 : 0)) << c.ticks;
  }
}
