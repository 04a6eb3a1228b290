#include <gtest/gtest.h>

#include "timing/object_frequency.h"

TEST(horizontal_totals, step_of_14_below_240_else_248_and_255) {
  const struct {
    uint8_t found, base, alt, step;
  } cases[] = {
      {0x71, 0x71, 0x7F, 14}, {0x61, 0x61, 0x6F, 14}, {0, 0, 14, 14},
      {239, 239, 253, 14},    {240, 248, 255, 7},     {254, 248, 255, 7},
  };
  for (const auto& c : cases) {
    HorizontalTotals ht = horizontal_totals(c.found);
    EXPECT_EQ(ht.base, c.base) << int{c.found};
    EXPECT_EQ(ht.alt, c.alt) << int{c.found};
    EXPECT_EQ(ht.step, c.step) << int{c.found};
  }
}

namespace {

// A register that read 0xFF on a colour adapter: the fallback 0x71 was timed
// as the base, and the mode's own line had `chars` characters.
ObjectFrequency unreadable(double char_hz, unsigned chars_base, bool has_estimate = true) {
  ObjectFrequency object{};
  object.clock.hz = char_hz;
  object.rate_base = char_hz / chars_base;
  object.ht_found = 0x71;
  object.ht_read_back = false;
  object.has_estimate = has_estimate;
  object.ht = horizontal_totals(0x71);
  object.clock.end = PhaseEnd::measured;
  return object;
}

}  // namespace

TEST(horizontal_total_to_restore, the_value_the_mode_had_when_unreadable) {
  // EGA mode 3: 93 characters of a 2-character rule, so R0 = 0x5B; the base
  // line of 0x71 has 115.
  const double char_hz = 16257000.0 / 8;
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / 93), 0x5B);
  // Within a quarter character of a whole number still counts.
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / 93.2), 0x5B);
  // Farther off, out of range, or without an estimate: the fallback stays.
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / 93.3), 0x71);
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / 260), 0x71);
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / 0.5), 0x71);
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115, false), char_hz / 93), 0x71);
}

TEST(horizontal_total_to_restore, a_value_read_back_is_restored_as_read) {
  ObjectFrequency object = unreadable(3579545.0, 114);
  object.ht_read_back = true;
  object.ht_found = 0xF3;
  EXPECT_EQ(horizontal_total_to_restore(object, 3579545.0 / 100), 0xF3);
}
