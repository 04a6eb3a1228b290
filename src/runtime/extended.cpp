#include "runtime/extended.h"

// A finite non-zero value is worked on unpacked: value = significand *
// 2^(exponent - 16383 - 63) with bit 63 of the significand set and an
// exponent that may fall to 0 or below (a denormal's, normalised). Results
// are computed exactly into a second 64-bit word below the significand, with
// every bit lost further down folded into its lowest bit, and then rounded
// once. The exponent is 32-bit: no sum or difference of two 15-bit exponents
// can overflow it.

namespace {

constexpr uint64_t TOP_BIT = uint64_t{1} << 63;
constexpr uint64_t QUIET_BIT = uint64_t{1} << 62;
// Exponent of a significand read as an integer: value = significand * 2^0.
constexpr int32_t INTEGER_EXPONENT = int32_t{EXT_EXPONENT_BIAS} + 63;

constexpr uint16_t DOUBLE_EXPONENT_BIAS = 1023;
constexpr uint16_t DOUBLE_EXPONENT_MAX = 0x7FF;
constexpr uint64_t DOUBLE_INFINITY_BITS = uint64_t{DOUBLE_EXPONENT_MAX} << 52;
constexpr uint64_t DOUBLE_QUIET_BIT = uint64_t{1} << 51;

struct Unpacked {
  uint64_t significand;
  int32_t exponent;
};

bool is_nan(const Extended& x) { return x.exponent == EXT_EXPONENT_MAX && (x.significand << 1) != 0; }
bool is_infinity(const Extended& x) {
  return x.exponent == EXT_EXPONENT_MAX && (x.significand << 1) == 0;
}
bool is_zero(const Extended& x) { return x.exponent == 0 && x.significand == 0; }

Extended zero(bool negative) { return {0, 0, negative}; }
Extended infinity(bool negative) { return {TOP_BIT, EXT_EXPONENT_MAX, negative}; }
// The real indefinite: the NaN of an invalid operation (inf - inf, 0 * inf,
// 0 / 0, inf / inf).
Extended indefinite() { return {TOP_BIT | QUIET_BIT, EXT_EXPONENT_MAX, true}; }

Extended quiet(Extended x) {
  x.significand |= QUIET_BIT;
  return x;
}

// The NaN an x87 passes on when an operand is NaN: a quiet NaN before a
// signalling one; of two of the same kind the one with the larger
// significand, and of two equal ones the positive one; made quiet.
Extended nan_result(const Extended& a, const Extended& b) {
  if (!is_nan(b)) return quiet(a);
  if (!is_nan(a)) return quiet(b);
  bool a_quiet = (a.significand & QUIET_BIT) != 0;
  bool b_quiet = (b.significand & QUIET_BIT) != 0;
  if (a_quiet != b_quiet) return a_quiet ? a : b;
  if (a.significand != b.significand) return quiet(a.significand > b.significand ? a : b);
  return quiet(a.negative ? b : a);
}

uint16_t leading_zeros(uint64_t value) {
  uint16_t count = 0;
  for (uint16_t step = 32; step > 0; step = static_cast<uint16_t>(step >> 1)) {
    if ((value >> (64 - step)) == 0) {
      value <<= step;
      count = static_cast<uint16_t>(count + step);
    }
  }
  return count;
}

// significand != 0; value = significand * 2^(exponent - 16383 - 63).
Unpacked normalised(uint64_t significand, int32_t exponent) {
  uint16_t shift = leading_zeros(significand);
  return {significand << shift, exponent - shift};
}

// A finite non-zero value. A denormal has the scale of the smallest normal.
Unpacked unpack(const Extended& x) { return normalised(x.significand, x.exponent == 0 ? 1 : x.exponent); }

Extended packed(bool negative, uint64_t significand, int32_t exponent) {
  return {significand, static_cast<uint16_t>(exponent), negative};
}

// Shifts the 128-bit high:low right, folding every bit shifted out of low
// into its lowest bit.
void shift_right_sticky(uint64_t& high, uint64_t& low, uint32_t count) {
  if (count > 128) count = 128;
  bool sticky = false;
  for (; count >= 64; count -= 64) {
    sticky = sticky || low != 0;
    low = high;
    high = 0;
  }
  if (count > 0) {
    sticky = sticky || (low << (64 - count)) != 0;
    low = (low >> count) | (high << (64 - count));
    high >>= count;
  }
  if (sticky) low |= 1;
}

// Round to nearest, ties to even: is the part below the last kept bit, held
// in below (its top bit is one half), more than a half, or a half with an odd
// last bit?
bool rounds_up(uint64_t kept, uint64_t below) {
  return below > TOP_BIT || (below == TOP_BIT && (kept & 1) != 0);
}

// The value (significand + below / 2^64) * 2^(exponent - 16383 - 63), with
// bit 63 of the significand set, rounded to 64 bits: to a denormal when the
// exponent is 0 or less, to infinity past the largest finite value.
Extended round_pack(bool negative, uint64_t significand, uint64_t below, int32_t exponent) {
  if (exponent <= 0) {
    shift_right_sticky(significand, below, static_cast<uint32_t>(1 - exponent));
    exponent = 0;
  }
  if (rounds_up(significand, below)) {
    ++significand;
    if (significand == 0) {
      significand = TOP_BIT;
      ++exponent;
    } else if (significand == TOP_BIT && exponent == 0) {
      exponent = 1;  // a denormal rounded up to the smallest normal
    }
  }
  if (exponent >= EXT_EXPONENT_MAX) return infinity(negative);
  return packed(negative, significand, exponent);
}

// The 128-bit product of two 64-bit numbers, from 32x32->64-bit products.
void multiply_64(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
  uint32_t a0 = static_cast<uint32_t>(a);
  uint32_t a1 = static_cast<uint32_t>(a >> 32);
  uint32_t b0 = static_cast<uint32_t>(b);
  uint32_t b1 = static_cast<uint32_t>(b >> 32);
  uint64_t p00 = uint64_t{a0} * b0;
  uint64_t p01 = uint64_t{a0} * b1;
  uint64_t p10 = uint64_t{a1} * b0;
  uint64_t p11 = uint64_t{a1} * b1;
  uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  low = (middle << 32) | static_cast<uint32_t>(p00);
  high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// a + b, with the sign of b given apart so that a subtraction leaves a NaN
// in b as it was.
Extended add_signed(const Extended& a, const Extended& b, bool b_negative) {
  if (is_nan(a) || is_nan(b)) return nan_result(a, b);
  if (is_infinity(a)) {
    if (is_infinity(b) && a.negative != b_negative) return indefinite();
    return a;
  }
  if (is_infinity(b)) return infinity(b_negative);
  if (is_zero(b)) {
    // Two zeros of opposite signs sum to +0 when rounding to nearest.
    if (is_zero(a)) return zero(a.negative && b_negative);
    return a;
  }
  if (is_zero(a)) return {b.significand, b.exponent, b_negative};

  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  bool negative = a.negative;
  // x is the larger magnitude, and gives the sign of a non-zero result.
  if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
    Unpacked swapped = x;
    x = y;
    y = swapped;
    negative = b_negative;
  }
  uint64_t high = y.significand;
  uint64_t low = 0;
  shift_right_sticky(high, low, static_cast<uint32_t>(x.exponent - y.exponent));

  if (a.negative == b_negative) {
    uint64_t sum = x.significand + high;
    if (sum < high) {
      // A carry out of bit 63: one bit more, moved down into low.
      low = (low >> 1) | (low & 1) | (sum << 63);
      sum = (sum >> 1) | TOP_BIT;
      ++x.exponent;
    }
    return round_pack(negative, sum, low, x.exponent);
  }

  // x.significand:0 - high:low. Only an exponent difference of 0 or 1 can
  // cancel more than one leading bit, and those shifts lose nothing, so the
  // folded-in bit never climbs near the rounding point.
  uint64_t difference_low = 0 - low;
  uint64_t difference = x.significand - high - (low != 0 ? 1u : 0u);
  if (difference == 0 && difference_low == 0) return zero(false);
  if (difference == 0) {
    difference = difference_low;
    difference_low = 0;
    x.exponent -= 64;
  }
  uint16_t shift = leading_zeros(difference);
  if (shift > 0) {
    difference = (difference << shift) | (difference_low >> (64 - shift));
    difference_low <<= shift;
    x.exponent -= shift;
  }
  return round_pack(negative, difference, difference_low, x.exponent);
}

// -1, 0 or 1 as a is below, equal to or above b; UNORDERED with a NaN.
constexpr int8_t UNORDERED = 2;
int8_t compare(const Extended& a, const Extended& b) {
  if (is_nan(a) || is_nan(b)) return UNORDERED;
  if (is_zero(a) && is_zero(b)) return 0;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  // The encoding orders magnitudes: exponent first, then significand.
  int8_t magnitude = 0;
  if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else if (a.significand != b.significand) {
    magnitude = a.significand < b.significand ? -1 : 1;
  }
  return a.negative ? static_cast<int8_t>(-magnitude) : magnitude;
}

}  // namespace

Extended ext_from_u16(uint16_t value) { return ext_from_u32(value); }

Extended ext_from_i16(int16_t value) {
  bool negative = value < 0;
  uint32_t magnitude = negative ? static_cast<uint32_t>(-int32_t{value}) : static_cast<uint32_t>(value);
  Extended x = ext_from_u32(magnitude);
  x.negative = negative;
  return x;
}

Extended ext_from_u32(uint32_t value) {
  if (value == 0) return zero(false);
  Unpacked u = normalised(value, INTEGER_EXPONENT);
  return packed(false, u.significand, u.exponent);
}

Extended ext_from_float(float value) {
  uint32_t bits = __builtin_bit_cast(uint32_t, value);
  bool negative = (bits >> 31) != 0;
  uint16_t biased = static_cast<uint16_t>((bits >> 23) & 0xFF);
  uint64_t fraction = bits & 0x7FFFFFu;
  if (biased == 0xFF) {
    if (fraction == 0) return infinity(negative);
    return {TOP_BIT | QUIET_BIT | (fraction << 40), EXT_EXPONENT_MAX, negative};
  }
  if (biased == 0 && fraction == 0) return zero(negative);
  // value = integer * 2^(scale - 127 - 23); a subnormal has the smallest
  // normal's scale.
  uint64_t integer = biased == 0 ? fraction : fraction | 0x800000u;
  int32_t scale = biased == 0 ? 1 : biased;
  Unpacked u = normalised(integer, INTEGER_EXPONENT + scale - 150);
  return packed(negative, u.significand, u.exponent);
}

Extended ext_from_double(double value) {
  uint64_t bits = __builtin_bit_cast(uint64_t, value);
  bool negative = (bits >> 63) != 0;
  uint16_t biased = static_cast<uint16_t>((bits >> 52) & DOUBLE_EXPONENT_MAX);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == DOUBLE_EXPONENT_MAX) {
    if (fraction == 0) return infinity(negative);
    return {TOP_BIT | QUIET_BIT | (fraction << 11), EXT_EXPONENT_MAX, negative};
  }
  if (biased == 0 && fraction == 0) return zero(negative);
  uint64_t integer = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  int32_t scale = biased == 0 ? 1 : biased;
  Unpacked u = normalised(integer, INTEGER_EXPONENT + scale - 1075);
  return packed(negative, u.significand, u.exponent);
}

Extended ext_add(Extended a, Extended b) { return add_signed(a, b, b.negative); }

Extended ext_sub(Extended a, Extended b) { return add_signed(a, b, !b.negative); }

Extended ext_mul(Extended a, Extended b) {
  bool negative = a.negative != b.negative;
  if (is_nan(a) || is_nan(b)) return nan_result(a, b);
  if (is_infinity(a) || is_infinity(b)) {
    if (is_zero(a) || is_zero(b)) return indefinite();
    return infinity(negative);
  }
  if (is_zero(a) || is_zero(b)) return zero(negative);

  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  uint64_t high = 0;
  uint64_t low = 0;
  multiply_64(x.significand, y.significand, high, low);
  // Both significands lie in [2^63, 2^64), so the product has 127 or 128 bits.
  int32_t exponent = x.exponent + y.exponent - EXT_EXPONENT_BIAS + 1;
  if ((high & TOP_BIT) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  return round_pack(negative, high, low, exponent);
}

Extended ext_div(Extended a, Extended b) {
  bool negative = a.negative != b.negative;
  if (is_nan(a) || is_nan(b)) return nan_result(a, b);
  if (is_infinity(a)) return is_infinity(b) ? indefinite() : infinity(negative);
  if (is_infinity(b)) return zero(negative);
  if (is_zero(b)) return is_zero(a) ? indefinite() : infinity(negative);
  if (is_zero(a)) return zero(negative);

  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  int32_t exponent = x.exponent - y.exponent + EXT_EXPONENT_BIAS;
  uint64_t remainder = x.significand;
  // The first quotient bit is worth 1 when the dividend's significand is at
  // least the divisor's, else 1/2.
  bool doubled = remainder < y.significand;
  if (doubled) --exponent;
  // Long division, one bit a step: 64 quotient bits and the rounding bit.
  // The remainder stays below the divisor; doubled, it needs a 65th bit.
  uint64_t quotient = 0;
  bool half = false;
  for (uint16_t step = 0; step < 65; ++step) {
    bool carry = false;
    if (step > 0 || doubled) {
      carry = (remainder & TOP_BIT) != 0;
      remainder <<= 1;
    }
    bool bit = carry || remainder >= y.significand;
    if (bit) remainder -= y.significand;
    if (step < 64) {
      quotient = (quotient << 1) | (bit ? 1u : 0u);
    } else {
      half = bit;
    }
  }
  uint64_t below = (half ? TOP_BIT : 0) | (remainder != 0 ? 1u : 0u);
  return round_pack(negative, quotient, below, exponent);
}

Extended ext_abs(Extended a) {
  a.negative = false;
  return a;
}

bool ext_less(Extended a, Extended b) { return compare(a, b) == -1; }

bool ext_less_equal(Extended a, Extended b) {
  int8_t order = compare(a, b);
  return order == -1 || order == 0;
}

double ext_to_double(Extended a) {
  uint64_t bits = 0;
  if (a.exponent == EXT_EXPONENT_MAX) {
    // Infinity, or a NaN that keeps the top 52 bits of its fraction and is
    // stored quiet.
    bits = DOUBLE_INFINITY_BITS | ((a.significand << 1) >> 12);
    if (is_nan(a)) bits |= DOUBLE_QUIET_BIT;
  } else if (!is_zero(a)) {
    Unpacked u = unpack(a);
    // The double's biased exponent for the top bit; 0 or less is a subnormal,
    // which keeps fewer bits.
    int32_t exponent = u.exponent - EXT_EXPONENT_BIAS + DOUBLE_EXPONENT_BIAS;
    if (exponent >= DOUBLE_EXPONENT_MAX) {
      bits = DOUBLE_INFINITY_BITS;
    } else {
      uint64_t kept = u.significand;
      uint64_t below = 0;
      shift_right_sticky(kept, below, static_cast<uint32_t>(exponent > 0 ? 11 : 12 - exponent));
      if (rounds_up(kept, below)) ++kept;
      // A normal double's stored exponent is one less than the biased one,
      // because the integer bit (bit 52) of kept adds one. A carry of the
      // rounding into bit 53 raises the exponent, up to infinity.
      bits = exponent > 0 ? (uint64_t(exponent - 1) << 52) + kept : kept;
    }
  }
  if (a.negative) bits |= TOP_BIT;
  return __builtin_bit_cast(double, bits);
}

int64_t ext_to_i64_toward_zero(Extended a) {
  if (a.exponent >= INTEGER_EXPONENT) return INT64_MIN;
  if (a.exponent < EXT_EXPONENT_BIAS) return 0;
  uint64_t magnitude = a.significand >> (INTEGER_EXPONENT - a.exponent);
  return static_cast<int64_t>(a.negative ? 0 - magnitude : magnitude);
}
