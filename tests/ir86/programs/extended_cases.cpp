// The extended-precision arithmetic on the fixed cases of its differential
// test (zeros, infinities, NaNs, denormals, the ends of the range, ties at
// 53 bits, each with both signs), every pair through every operation, each
// result printed in hexadecimal for the host's bytes and the translated
// program's bytes to be compared.
#include <stdint.h>

#include "runtime/extended.h"
#include "test_output.h"

namespace {

constexpr uint64_t TOP = uint64_t{1} << 63;
constexpr uint16_t BIAS = 16383;

const Extended SPECIALS[] = {
    {0, 0, false},
    {TOP, 0x7FFF, false},                          // infinity
    {TOP | (TOP >> 1), 0x7FFF, true},              // the real indefinite
    {TOP | (TOP >> 1) | 0x1234, 0x7FFF, false},    // quiet NaNs
    {TOP | (TOP >> 1) | 0x1234, 0x7FFF, true},
    {TOP | (TOP >> 1) | (uint64_t{5} << 11), 0x7FFF, false},
    {TOP | 0x1, 0x7FFF, false},                    // signalling NaNs
    {TOP | 0x99, 0x7FFF, true},
    {1, 0, false},                                 // the smallest denormal
    {TOP - 1, 0, false},                           // the largest denormal
    {TOP, 1, false},                               // the smallest normal
    {~uint64_t{0}, 0x7FFE, false},                 // the largest finite
    {TOP, BIAS, false},                            // 1
    {TOP | 1, BIAS, false},                        // 1 + ulp
    {~uint64_t{0}, BIAS - 1, false},               // 1 - ulp/2
    {TOP | (TOP >> 1), BIAS, false},               // 1.5
    {TOP, BIAS + 1024, false},                     // 2^1024
    {~uint64_t{0} << 11, BIAS + 1023, false},      // the largest double
    {(~uint64_t{0} << 10), BIAS + 1023, false},    // halfway to 2^1024
    {TOP, BIAS - 1022, false},                     // the smallest normal double
    {TOP, BIAS - 1074, false},                     // the smallest subnormal double
    {TOP, BIAS - 1075, false},                     // half of it
    {TOP | 1, BIAS - 1075, false},                 // just above half of it
    {0xC000000000000000ull, BIAS - 1075, false},   // 1.5 of that half
    {TOP | 0x400, BIAS + 10, false},               // a tie at 53 bits: 1024.5 ulp
    {TOP | 0xC00, BIAS + 10, false},
    {TOP | 0x3FF, BIAS + 10, false},
};
constexpr uint8_t COUNT = sizeof SPECIALS / sizeof SPECIALS[0];

// The cases with both signs.
Extended special(uint8_t index) {
  Extended x = SPECIALS[index % COUNT];
  if (index >= COUNT) x.negative = !x.negative;
  return x;
}

void out_extended(const Extended& x) {
  out_char(x.negative ? '-' : '+');
  out_hex(x.exponent, 4);
  out_hex(x.significand, 16);
}

void out_double(double d) { out_hex(__builtin_bit_cast(uint64_t, d), 16); }

const uint32_t INTEGERS[] = {0, 1, 2, 3, 10, 192, 1000, 65535, 65536, 1193182, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

}  // namespace

extern "C" int test_main() {
  for (uint8_t i = 0; i < 2 * COUNT; ++i) {
    Extended a = special(i);
    out_extended(a);
    out_char(' ');
    out_double(ext_to_double(a));
    out_char(' ');
    out_hex(static_cast<uint64_t>(ext_to_i64_toward_zero(a)), 16);
    out_char(' ');
    out_extended(ext_abs(a));
    out_char(' ');
    out_extended(ext_from_double(ext_to_double(a)));
    out_char('\n');
    for (uint8_t j = 0; j < 2 * COUNT; ++j) {
      Extended b = special(j);
      out_extended(ext_add(a, b));
      out_char(' ');
      out_extended(ext_sub(a, b));
      out_char(' ');
      out_extended(ext_mul(a, b));
      out_char(' ');
      out_extended(ext_div(a, b));
      out_char(' ');
      out_char(ext_less(a, b) ? '1' : '0');
      out_char(ext_less_equal(a, b) ? '1' : '0');
      out_char(' ');
      out_double(ext_quotient(ext_to_double(a), ext_to_double(b)));
      out_char('\n');
    }
  }
  for (uint32_t v : INTEGERS) {
    out_extended(ext_from_u32(v));
    out_char(' ');
    out_extended(ext_from_u16(static_cast<uint16_t>(v)));
    out_char(' ');
    out_extended(ext_from_i16(static_cast<int16_t>(v)));
    out_char(' ');
    out_extended(ext_from_float(__builtin_bit_cast(float, v)));
    out_char('\n');
  }
  out_flush();
  return 0;
}
