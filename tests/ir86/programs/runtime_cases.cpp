// The program's formatter and hexadecimal conversion on the values their host
// tests use, each result printed with its returned length, so that the host's
// bytes and the translated program's bytes can be compared. Integer cases
// keep to values that an int of 16 bits and a long of 32 bits hold, where
// both platforms print the same text.
#include <stdint.h>

#include "runtime/format.h"
#include "runtime/hex_number.h"
#include "test_output.h"

namespace {

// The doubles of the formatter's host tests, as their bits: the same on every
// compiler, and no floating-point arithmetic in the program to make them.
// 0, -0, inf, -inf, nan, -nan, max, -max, min, the smallest subnormal and its
// negative, the largest subnormal; 0.5 ... -0.625; ties and near-ties at six
// decimals; 999999.9999995 ... 0.05; 1e308 ... 2^64; program values; 0.1 ...
// 2^52 + 0.5; and the ties and carries of the rounding tests.
const uint64_t EDGE_VALUES[] = {
    0x0000000000000000, 0x8000000000000000, 0x7FF0000000000000, 0xFFF0000000000000,
    0x7FF8000000000000, 0xFFF8000000000000, 0x7FEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFF,
    0x0010000000000000, 0x0000000000000001, 0x8000000000000001, 0x000FFFFFFFFFFFFF,
    0x3FE0000000000000, 0x3FF8000000000000, 0x4004000000000000, 0x400C000000000000,
    0xBFE0000000000000, 0xC004000000000000, 0x3FC0000000000000, 0x3FD8000000000000,
    0xBFE4000000000000, 0x3EA0C6F7A0B5ED8D, 0x3EB92A737110E454, 0x3EC4F8B588E368F1,
    0x3EA0C6F7A0B5ED8D, 0x3EA0C6F7686A68BD, 0x412E847FFFFFEF39, 0x412E847FFFFFEEE3,
    0x4023FFFFEF39085F, 0x4058FFAE147AE148, 0x3FEFD70A3D70A3D7, 0x4023000000000000,
    0x4025000000000000, 0x3FA999999999999A, 0x7FE1CCF385EBC8A0, 0x4480F0CF064DD592,
    0x44B52D02C7E14AF6, 0x4340000000000000, 0x4340000000000000, 0x43E0000000000000,
    0x43F0000000000000, 0x41F0000000000000, 0x40FE240C9FBE76C9, 0x404DF851EB851EB8,
    0x402F77F1737542A2, 0x403F780000000000, 0x81A56E1FC2F8F359, 0x00000000000007E8,
    0x3FB999999999999A, 0x3FC999999999999A, 0x3FD3333333333333, 0x3FE5555555555555,
    0x3F50000000000000, 0x40EFFFF000000000, 0x432FFFFFFFFFFFFF, 0x3FD0000000000000,
    0x3FE8000000000000, 0x4023FD70A3D70A3D, 0x3FE0000000000001, 0x4058FFBE76C8B439,
    0x40392CCCCCCCCCCD, 0x4059133333333333, 0xC004000000000000,
};

const char* const EDGE_FORMATS[] = {
    "%10.6lf", "%8.2f", "%f", "%.0f", "%.1f", "%.20f", "%.30f", "%+f", "% f", "%+ .3f",
    "%-12.3f|", "%012.3f", "%-012.3f|", "%#.0f", "%#8.0f", "%+08.2f", "% 09.0f", "%40.20f",
    "%.f", "%5f", "[%0f]", "%lf", "%.340f",
};

struct IntegerCase {
  const char* fmt;
  int16_t value;
};

const IntegerCase INTEGER_CASES[] = {
    {"%02X", 3},   {"%02X", 0x13}, {"%02X", 0xABC}, {"%03X", 0xAB}, {"%03X", 0},   {"%u", 0},
    {"%u", 32767}, {"%d", -32767 - 1}, {"%d", 0},   {"%5d", -42},   {"%-5d|", -42}, {"%05d", -42},
    {"%+05d", 42}, {"% d", 42},    {"% +d", 42},    {"%.0d", 0},    {"%5.0d|", 0},  {"%.3d", 7},
    {"%08.3d", -7}, {"%-08d|", 7}, {"%x", 0x7EEF},  {"%#x", 0},     {"%#x", 255},   {"%#X", 255},
    {"%#08x", 255}, {"%#.4x", 255}, {"%#.0x", 0},   {"%hd", -32768}, {"%hu", 32767}, {"%hx", 0x2345},
    {"%+u", 5},    {"% x", 5},     {"%20.15d", 1},  {"%-+8.3d|", 12}, {"%u", 1},    {"%d", 32767},
};

const int32_t LONGS[] = {0, -1, 2147483647, -2147483647 - 1, 65536, -65536, 123456789};
const char* const LONG_FORMATS[] = {"%ld", "%+25ld", "%08ld", "%-12ld|"};
const char* const UNSIGNED_LONG_FORMATS[] = {"%lu", "%lx", "%lX", "%025lu", "%#lx"};

const char* const TEXTS[] = {"abc", "ab", "", nullptr, "RASTIMER:"};
const char* const TEXT_FORMATS[] = {"%s", "%5s|", "%-5s|", "%.2s|", "%5.1s|", "%05s|", "%3s|",
                                    "%.0s|", "%.3s|", "%8s|", "%5%|%s", "%y%s"};

const char* const CHARACTER_FORMATS[] = {"%c", "%3c|", "%-3c|", "%03c|", "%c%c%c%%"};

const char* const HEX_TEXTS[] = {
    "0",   "13",   "FFFF", "ffff", "-1",  "+0x10", "-0x10", "0X1f", " 12", "\t\n\v\f\r 3", "x", "",
    "0x",  "0xg",  "-0x",  "12zz", "0x0x5", "+-1", "- 1",  "00000000000000001", "7fffffff", "-80000000",
    "/1",  "1 2",  "\xA0" "1", "abcdef", "80000000", "FFFFFFFF", "100000001", "-FFFFFFFF",
};

constexpr uint16_t TEXT_BYTES = 1024;
char text[TEXT_BYTES + 8];

void out_result(uint16_t length) {
  out_text(text);
  out_char('|');
  out_hex(length, 4);
  out_char('\n');
}

}  // namespace

extern "C" int test_main() {
  for (const char* fmt : EDGE_FORMATS) {
    for (uint64_t bits : EDGE_VALUES) {
      out_result(format(text, TEXT_BYTES, fmt, __builtin_bit_cast(double, bits)));
    }
  }
  for (const IntegerCase& c : INTEGER_CASES) out_result(format(text, TEXT_BYTES, c.fmt, c.value));
  for (int32_t value : LONGS) {
    for (const char* fmt : LONG_FORMATS) out_result(format(text, TEXT_BYTES, fmt, static_cast<long>(value)));
    if (value < 0) continue;
    for (const char* fmt : UNSIGNED_LONG_FORMATS) {
      out_result(format(text, TEXT_BYTES, fmt, static_cast<unsigned long>(value)));
    }
  }
  for (const char* fmt : TEXT_FORMATS) {
    for (const char* t : TEXTS) out_result(format(text, TEXT_BYTES, fmt, t));
  }
  for (const char* fmt : CHARACTER_FORMATS) {
    out_result(format(text, TEXT_BYTES, fmt, 'q', 'o', 'k'));
  }
  out_result(format(text, TEXT_BYTES, "50%"));
  out_result(format(text, TEXT_BYTES, "Objects per line %u\xAB.\n", 100u));
  out_result(format(text, TEXT_BYTES, "Pixel      frequency: %10.6lf MHz (%u Pixel/Object)\n",
                    __builtin_bit_cast(double, uint64_t(0x40392CCCCCCCCCCD)), 8u));

  // A short buffer: the bytes past cap - 1 keep their sentinel.
  for (uint16_t cap = 0; cap <= 12; ++cap) {
    for (char& b : text) b = 'Z';
    uint16_t length = format(text, cap, "%-20.3f|", __builtin_bit_cast(double, uint64_t(0xC004000000000000)));
    for (char& b : text) {
      if (b == 0) b = '0';
    }
    text[TEXT_BYTES] = 0;
    out_text(text + (cap > 4 ? cap - 4 : 0));  // the end of what was written, and after it
    out_char('|');
    out_hex(length, 4);
    out_char('\n');
  }

  for (const char* t : HEX_TEXTS) {
    out_hex(static_cast<uint16_t>(hex_to_i16(t)), 4);
    out_char('\n');
  }
  out_flush();
  return 0;
}
