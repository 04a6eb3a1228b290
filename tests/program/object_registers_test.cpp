#include <gtest/gtest.h>

#include "timing/horizontal_total.h"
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

// A register with no read to believe on a colour adapter: 0x71 was timed as
// the base, 0x71 is also what is written back when nothing better is known,
// and the mode's own line had `chars` characters.
ObjectFrequency unreadable(double char_hz, unsigned chars_base, bool has_estimate = true) {
  ObjectFrequency object{};
  object.clock.hz = char_hz;
  object.rate_base = char_hz / chars_base;
  object.ht_found = 0x71;
  object.ht_read_back = false;
  object.ht_fallback = 0x71;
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
  // 255, a 260-character line on a VGA's rule, is a value like any other.
  EXPECT_EQ(horizontal_total_to_restore(unreadable(char_hz, 115), char_hz / (115 + 255 - 0x71)), 255);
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
  object.ht_fallback = 0xF3;
  EXPECT_EQ(horizontal_total_to_restore(object, 3579545.0 / 100), 0xF3);
}

// Line rates of a CGA (15.700 kHz, 114 characters of 1.79 MHz), an EGA at
// 21.85 kHz and a VGA at 31.47 kHz: what a read of register 0x00 is worth.
TEST(horizontal_total_believed, a_read_must_give_a_character_clock_a_card_has) {
  const struct {
    uint8_t value;
    bool reads_back;
    double hz_line;
    bool believed;
  } cases[] = {
      {0x00, false, 15700.0, false},  // the 6845's answer to a write-only register
      {0x00, true, 31469.0, false},   // 5 characters: no card
      {0xFF, false, 21850.0, false},  // a bus that nothing drives
      {0xFF, true, 31469.0, true},    // a VGA's 260-character line: 8.2 MHz
      {0x71, false, 15700.0, true},   // a controller that reads back R0
      {0x5F, true, 31469.0, true},
      {0x38, false, 15700.0, true},   // 57 characters at 0.895 MHz: a CGA's 40 columns
      {0x2A, false, 15700.0, false},  // 43 characters: 0.68 MHz, slower than any card
      {0xF0, true, 210000.0, false},  // 245 characters at 210 kHz: 51 MHz
  };
  for (const auto& c : cases) {
    EXPECT_EQ(horizontal_total_believed(c.value, c.reads_back, c.hz_line), c.believed)
        << int{c.value} << " " << c.hz_line;
  }
}

TEST(table_value_fits, the_tables_line_must_give_the_cards_clock_to_a_fifth_of_a_percent) {
  const double cga_80 = 14318180.0 / 8;
  EXPECT_TRUE(table_value_fits(0x71, 1, 14318180, 8, cga_80 / 114));
  EXPECT_TRUE(table_value_fits(0x71, 1, 14318180, 8, cga_80 / 114 * 1.0015));
  EXPECT_FALSE(table_value_fits(0x71, 1, 14318180, 8, cga_80 / 114 * 1.0025));
  // A line of 151 characters of the same clock: 0x71 would shorten it.
  EXPECT_FALSE(table_value_fits(0x71, 1, 14318180, 8, cga_80 / 151));
  EXPECT_FALSE(table_value_fits(0x71, 1, 14318180, 8, cga_80 / 115));
  // The EGA in mode 3: R0 + 2 characters of 16.257 MHz / 8.
  EXPECT_TRUE(table_value_fits(0x5B, 2, 16257000, 8, 16257000.0 / 8 / 93));
  EXPECT_FALSE(table_value_fits(0x5B, 1, 16257000, 8, 16257000.0 / 8 / 93));
}
