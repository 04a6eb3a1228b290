// The formatter on chosen values, compared with glibc's snprintf byte for byte.
#include <float.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "format_compare.h"
#include "runtime/format.h"

namespace {

std::string formatted(const char* fmt, double value) {
  char text[1024];
  format(text, sizeof text, fmt, value);
  return text;
}

// Values where a formatter typically goes wrong: signed zero, infinities,
// NaNs, the ends of the range, exact ties, and nines that carry into a new
// digit.
const double EDGE_VALUES[] = {
    0.0, -0.0, INFINITY, -INFINITY, NAN, copysign(NAN, -1.0),
    DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, nextafter(DBL_MIN, 0.0),
    0.5, 1.5, 2.5, 3.5, -0.5, -2.5, 0.125, 0.375, -0.625,
    0.0000005, 0.0000015, 0.0000025, 0.00000049999999999999995, 0.0000004999999,
    999999.9999995, 999999.99999949, 9.9999995, 99.995, 0.995, 9.5, 10.5, 0.05,
    1e308, 1e22, 1e23, 9007199254740992.0, 9007199254740993.0, 9223372036854775808.0,
    18446744073709551616.0, 4294967296.0, 123456.789, 59.94, 15.734264, 31.46875,
    -1e-300, 1e-320, 0.1, 0.2, 0.3, 2.0 / 3.0, 1.0 / 1024, 65535.5, 4.5035996273704955e15,
};

const char* const EDGE_FORMATS[] = {
    "%10.6lf", "%8.2f", "%f", "%.0f", "%.1f", "%.20f", "%.21f", "%.30f", "%+f", "% f", "%+ .3f",
    "%-12.3f|", "%012.3f", "%-012.3f|", "%#.0f", "%#8.0f", "%+08.2f", "% 09.0f", "%40.20f",
    "%.f", "%5f", "[%0f]", "%lf",
};

}  // namespace

TEST(format, doubles_at_the_edges_match_glibc) {
  for (const char* fmt : EDGE_FORMATS) {
    for (double value : EDGE_VALUES) {
      FormatPair pair = format_both(fmt, value);
      EXPECT_EQ(pair.ours, pair.theirs) << fmt << " of " << std::hexfloat << value;
      EXPECT_EQ(pair.ours_length, pair.theirs_length) << fmt << " of " << std::hexfloat << value;
    }
  }
}

TEST(format, signed_zero_infinity_and_nan_as_glibc_spells_them) {
  struct Case {
    const char* fmt;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"%f", -0.0, "-0.000000"},
      {"%10.6lf", -0.0, " -0.000000"},
      {"%f", INFINITY, "inf"},
      {"%f", -INFINITY, "-inf"},
      {"%f", NAN, "nan"},
      {"%f", copysign(NAN, -1.0), "-nan"},
      {"%010.6lf", -INFINITY, "      -inf"},  // no zero fill for infinity
      {"%+f", NAN, "+nan"},
      {"%-6f|", INFINITY, "inf   |"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.fmt, c.value), c.text) << c.fmt;
}

TEST(format, exact_ties_round_half_to_even) {
  struct Case {
    const char* fmt;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"%.0f", 0.5, "0"},        {"%.0f", 1.5, "2"},      {"%.0f", 2.5, "2"},
      {"%.0f", -2.5, "-2"},      {"%.0f", 3.5, "4"},      {"%.2f", 0.125, "0.12"},
      {"%.2f", 0.375, "0.38"},   {"%.2f", 9.995, "9.99"},  // 9.995 is stored below the tie
      {"%.1f", 0.25, "0.2"},     {"%.1f", 0.75, "0.8"},   {"%.0f", 0.5000000000000001, "1"},
      {"%8.2f", 99.996, "  100.00"},  // the carry makes a new digit
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.fmt, c.value), c.text) << c.fmt << " of " << c.value;
}

TEST(format, prints_every_digit_of_huge_values) {
  std::string text = formatted("%f", 1e308);
  EXPECT_EQ(text.size(), 309u + 7u);
  EXPECT_EQ(text.substr(0, 20), "10000000000000000109");
  EXPECT_EQ(text.substr(309), ".000000");
  EXPECT_EQ(formatted("%.0f", DBL_MAX).substr(0, 24), "179769313486231570814527");
  EXPECT_EQ(formatted("%.0f", 18446744073709551616.0), "18446744073709551616");
}

TEST(format, the_smallest_subnormal_exactly_to_many_decimals) {
  // 2^-1074 has 1074 decimals; the first nonzero digits are 4940656458412465...
  std::string text = formatted("%.340f", DBL_TRUE_MIN);
  EXPECT_EQ(text.substr(0, 2 + 323), "0." + std::string(323, '0'));
  EXPECT_EQ(text.substr(2 + 323), "49406564584124654");
  EXPECT_EQ(formatted("%.1f", DBL_TRUE_MIN), "0.0");
  EXPECT_EQ(formatted("%.1f", -DBL_TRUE_MIN), "-0.0");
}

TEST(format, integer_conversions_match_glibc) {
  struct Case {
    const char* fmt;
    int value;
  };
  const Case cases[] = {
      {"%02X", 3},     {"%02X", 0x13},  {"%02X", 0xABC},   {"%03X", 0xAB},   {"%03X", 0},
      {"%u", 0},       {"%u", 65535},   {"%u", -1},        {"%d", -2147483647 - 1},
      {"%d", 0},       {"%5d", -42},    {"%-5d|", -42},    {"%05d", -42},    {"%+05d", 42},
      {"% d", 42},     {"% +d", 42},    {"%.0d", 0},       {"%5.0d|", 0},    {"%.3d", 7},
      {"%08.3d", -7},  {"%-08d|", 7},   {"%x", -559038737}, {"%#x", 0},      {"%#x", 255},
      {"%#X", 255},    {"%#08x", 255},  {"%#.4x", 255},    {"%#.0x", 0},     {"%hd", 70000},
      {"%hu", -1},     {"%hx", 0x12345}, {"%hd", 0x8000},  {"%+u", 5},       {"% x", 5},
      {"%20.15d", 1},  {"%-+8.3d|", 12},
  };
  for (const Case& c : cases) {
    FormatPair pair = format_both(c.fmt, c.value);
    EXPECT_EQ(pair.ours, pair.theirs) << c.fmt << " of " << c.value;
    EXPECT_EQ(pair.ours_length, pair.theirs_length) << c.fmt;
  }
  const long longs[] = {0L, -1L, 2147483647L, -2147483647L - 1, static_cast<long>(~0UL >> 1),
                        -static_cast<long>(~0UL >> 1) - 1};
  for (long value : longs) {
    for (const char* fmt : {"%ld", "%lu", "%lx", "%lX", "%+25ld", "%025lu"}) {
      FormatPair pair = format_both(fmt, value);
      EXPECT_EQ(pair.ours, pair.theirs) << fmt << " of " << value;
    }
  }
}

TEST(format, program_lines_exactly) {
  char text[160];
  format(text, sizeof text, "Videomode %02X\n", 0x13u);
  EXPECT_STREQ(text, "Videomode 13\n");
  format(text, sizeof text, "Horizontal frequency: %10.6lf kHz\r", 31.46875);
  EXPECT_STREQ(text, "Horizontal frequency:  31.468750 kHz\r");
  format(text, sizeof text, "Pixel      frequency: %10.6lf MHz (%u Pixel/Object)\n", 25.175, 8u);
  EXPECT_STREQ(text, "Pixel      frequency:  25.175000 MHz (8 Pixel/Object)\n");
  format(text, sizeof text, "Objects per line %8.2f.\n", 100.3);
  EXPECT_STREQ(text, "Objects per line   100.30.\n");
  format(text, sizeof text, "Objects per line %u\xAB.\n", 100u);
  EXPECT_STREQ(text, "Objects per line 100\xAB.\n");
  format(text, sizeof text, "%s %c%c%%", "RASTIMER:", 'o', 'k');
  EXPECT_STREQ(text, "RASTIMER: ok%");
}

TEST(format, strings_characters_and_unknown_conversions_match_glibc) {
  struct Case {
    const char* fmt;
    const char* text;
  };
  const Case cases[] = {
      {"%s", "abc"},    {"%5s|", "abc"},  {"%-5s|", "abc"}, {"%.2s|", "abc"}, {"%5.1s|", "abc"},
      {"%05s|", "ab"},  {"%s", ""},       {"%3s|", ""},     {"%.0s|", "abc"}, {"%s", nullptr},
      {"%.3s|", nullptr}, {"%8s|", nullptr}, {"%5%|%s", "x"}, {"%y%s", "x"},
  };
  for (const Case& c : cases) {
    FormatPair pair = format_both(c.fmt, c.text);
    EXPECT_EQ(pair.ours, pair.theirs) << c.fmt;
    EXPECT_EQ(pair.ours_length, pair.theirs_length) << c.fmt;
  }
  // glibc fails a lone '%' at the end (-1); here it stays in the text.
  char text[8];
  EXPECT_EQ(format(text, sizeof text, "50%"), 3);
  EXPECT_STREQ(text, "50%");
  for (const char* fmt : {"%c", "%3c|", "%-3c|", "%03c|"}) {
    FormatPair pair = format_both(fmt, 'q');
    EXPECT_EQ(pair.ours, pair.theirs) << fmt;
  }
}

TEST(format_v, never_writes_past_cap_and_returns_the_full_length) {
  constexpr char SENTINEL = 0x5A;
  struct Case {
    const char* fmt;
    double value;
  };
  const Case cases[] = {{"%f", 1e308}, {"%-20.3f|", -2.5}, {"Horizontal frequency: %10.6lf kHz\r", 31.46875}, {"%.25f", 0.1}};
  for (const Case& c : cases) {
    char full[1024];
    int length = snprintf(full, sizeof full, c.fmt, c.value);
    for (int cap = 0; cap <= length + 2; ++cap) {
      char buffer[1024 + 8];
      for (char& b : buffer) b = SENTINEL;
      uint16_t returned = format(buffer, static_cast<uint16_t>(cap), c.fmt, c.value);
      EXPECT_EQ(returned, length) << c.fmt << " cap " << cap;
      for (int i = cap; i < static_cast<int>(sizeof buffer); ++i) {
        ASSERT_EQ(buffer[i], SENTINEL) << c.fmt << " cap " << cap << " byte " << i;
      }
      if (cap == 0) continue;
      int kept = length < cap ? length : cap - 1;
      EXPECT_EQ(std::string(buffer, static_cast<size_t>(kept)), std::string(full, static_cast<size_t>(kept)));
      EXPECT_EQ(buffer[kept], '\0') << c.fmt << " cap " << cap;
    }
  }
}

// Widths are held at 65535: the returned length shows the width taken.
TEST(format, a_width_past_65535_is_held_there) {
  struct Case {
    const char* fmt;
    uint16_t length;
  };
  const Case cases[] = {{"%6553d", 6553}, {"%65535d", 65535}, {"%65536d", 65535}, {"%65539d", 65535},
                        {"%65540d", 65535}, {"%99999999d", 65535}, {"%65529d", 65529}, {"%65531d", 65531}};
  char text[1];
  for (const Case& c : cases) EXPECT_EQ(format(text, 0, c.fmt, 7), c.length) << c.fmt;
}
