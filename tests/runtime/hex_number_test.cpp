// hex_to_i32 against the C library's strtol(text, nullptr, 16).
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "runtime/hex_number.h"

TEST(hex_to_i32, matches_strtol_and_keeps_the_low_32_bits) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 0},           {"13", 0x13},       {"FFFF", 0xFFFF},  {"ffff", 0xFFFF},    {"-1", -1},
      {"+0x10", 0x10},    {"-0x10", -0x10},   {"0X1f", 0x1F},    {" 12", 0x12},       {"\t\n\v\f\r 3", 3},
      {"x", 0},           {"", 0},            {"0x", 0},         {"0xg", 0},          {"-0x", 0},
      {"12zz", 0x12},     {"0x0x5", 0},       {"+-1", 0},        {"- 1", 0},          {"00000000000000001", 1},
      {"7fffffff", INT32_MAX},                {"-80000000", INT32_MIN},               {"/1", 0},
      {"1 2", 1},         {"\xA0" "1", 0},    {"abcdef", 0xABCDEF},
      // Beyond 32 bits strtol clamps to LONG_MAX where long has 32 bits (ERANGE),
      // and a 64-bit long keeps the whole value; this conversion keeps the low
      // 32 bits either way.
      {"80000000", INT32_MIN},                {"FFFFFFFF", -1},  {"100000001", 1},    {"-FFFFFFFF", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex_to_i32(c.text), c.value) << '"' << c.text << '"';
    errno = 0;
    long library = strtol(c.text, nullptr, 16);
    if (errno != ERANGE) {
      EXPECT_EQ(static_cast<uint32_t>(hex_to_i32(c.text)), static_cast<uint32_t>(library)) << '"' << c.text << '"';
    }
  }
}
