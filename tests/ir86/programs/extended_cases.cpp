// The extended-precision arithmetic on the fixed cases of its differential
// test (zeros, infinities, NaNs, denormals, the ends of the range, ties at
// 53 bits, each with both signs), every pair through every operation, each
// result printed in hexadecimal for the host's bytes and the translated
// program's bytes to be compared.
#include <stdint.h>

#include "../../runtime/extended_specials.h"
#include "runtime/extended.h"
#include "test_output.h"

namespace {

using extended_specials::COUNT;
using extended_specials::TABLE;

// The cases with both signs.
Extended special(uint8_t index) {
  Extended x = TABLE[index % COUNT];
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
