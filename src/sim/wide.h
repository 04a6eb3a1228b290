// Products of two 64-bit numbers and their quotients, for the clock's exact
// fractions. Uses the compiler's 128-bit integer where it has one and plain
// 64-bit pieces where it has not (32-bit builds).
#pragma once

#include <cstdint>

namespace sim {

struct Quotient {
  uint64_t quotient;
  uint64_t remainder;
};

// A divisor with its reciprocal floor((2^64 - 1) / divisor), worked out once,
// so that each division by it is a multiply.
struct Reciprocal {
  uint64_t divisor;
  uint64_t inverse;
};

inline Reciprocal reciprocal_of(uint64_t divisor) { return {divisor, UINT64_MAX / divisor}; }

#if defined(__SIZEOF_INT128__)

// n / r.divisor, exactly: the product with the reciprocal is the quotient or
// one less (inverse lies within 1 of 2^64 / divisor, so n * inverse / 2^64
// lies within n / 2^64 < 1 of n / divisor).
inline uint64_t divide(uint64_t n, Reciprocal r) {
  __extension__ typedef unsigned __int128 Wide;
  uint64_t q = static_cast<uint64_t>(static_cast<Wide>(n) * r.inverse >> 64);
  if (n - q * r.divisor >= r.divisor) ++q;
  return q;
}

// (a * b + c) / d; the quotient must fit 64 bits.
inline Quotient mul_add_div(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  __extension__ typedef unsigned __int128 Wide;
  const Wide n = static_cast<Wide>(a) * b + c;
  return {static_cast<uint64_t>(n / d), static_cast<uint64_t>(n % d)};
}

#else

inline uint64_t divide(uint64_t n, Reciprocal r) { return n / r.divisor; }

inline Quotient mul_add_div(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  // The 128-bit product from four 32 x 32 products.
  const uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
  const uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const uint64_t low = a_lo * b_lo;
  const uint64_t mid1 = a_hi * b_lo;
  const uint64_t mid2 = a_lo * b_hi;
  uint64_t hi = a_hi * b_hi;
  const uint64_t mid = (low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu);
  uint64_t lo = (low & 0xFFFFFFFFu) | (mid << 32);
  hi += (mid1 >> 32) + (mid2 >> 32) + (mid >> 32);
  const uint64_t sum = lo + c;
  hi += sum < lo ? 1 : 0;
  lo = sum;
  // Long division, one bit at a time; the remainder stays below d.
  uint64_t quotient = 0;
  uint64_t remainder = hi % d;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = remainder << 1 | ((lo >> bit) & 1u);
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;
      quotient |= 1;
    }
  }
  return {quotient, remainder};
}

#endif

}  // namespace sim
