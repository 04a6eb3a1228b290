// hex_to_i16 against the C library's strtol(text, nullptr, 16).
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "runtime/hex_number.h"

TEST(hex_to_i16, matches_strtol_and_keeps_the_low_16_bits) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {
      {"0", 0},           {"13", 0x13},       {"7FFF", 0x7FFF},  {"7fff", 0x7FFF},    {"-1", -1},
      {"+0x10", 0x10},    {"-0x10", -0x10},   {"0X1f", 0x1F},    {" 12", 0x12},       {"\t\n\v\f\r 3", 3},
      {"x", 0},           {"", 0},            {"0x", 0},         {"0xg", 0},          {"-0x", 0},
      {"12zz", 0x12},     {"0x0x5", 0},       {"+-1", 0},        {"- 1", 0},          {"00000000000000001", 1},
      {"-8000", INT16_MIN},                   {"/1", 0},         {"1 2", 1},          {"\xA0" "1", 0},
      // Beyond 16 bits strtol gives the whole value (or clamps it past 32
      // bits where long has 32, ERANGE); this conversion keeps the low 16
      // bits.
      {"8000", INT16_MIN}, {"FFFF", -1},      {"abcdef", -0x3211}, {"10001", 1},      {"-FFFF", 1},
      {"80000000", 0},    {"FFFFFFFF", -1},   {"100000001", 1},  {"-FFFFFFFF", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex_to_i16(c.text), c.value) << '"' << c.text << '"';
    errno = 0;
    long library = strtol(c.text, nullptr, 16);
    if (errno != ERANGE) {
      EXPECT_EQ(static_cast<uint16_t>(hex_to_i16(c.text)), static_cast<uint16_t>(library)) << '"' << c.text << '"';
    }
  }
}
