#include "runtime/extended.h"

#include "runtime/significand_division.h"
#include "runtime/words.h"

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
// Neither zero, denormal, infinite nor NaN: no special case can apply.
bool is_ordinary(const Extended& x) { return static_cast<uint16_t>(x.exponent - 1) < EXT_EXPONENT_MAX - 1; }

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
// signalling one, and of two of the same kind the one with the larger
// significand (the quiet bit, bit 62, decides the first rule in the same
// comparison); of two equal ones the positive one; made quiet.
Extended nan_result(const Extended& a, const Extended& b) {
  bool take_a = !is_nan(b) || (is_nan(a) && (a.significand > b.significand ||
                                               (a.significand == b.significand && !a.negative)));
  return quiet(take_a ? a : b);
}

uint16_t leading_zeros(uint64_t value) {
  // Normal values, doubles and floats have none: the search below costs some
  // 150 instructions in 16-bit code.
  if ((value & TOP_BIT) != 0) return 0;
  // A zero word at a time, then a zero top byte at once, then the top
  // word's bits one a pass: shifts of a 64-bit value by a multiple of 16
  // move words, by anything else bits one by one.
  uint16_t count = 0;
  for (; count < 48 && top_word(value) == 0; count = static_cast<uint16_t>(count + 16)) value <<= 16;
  uint16_t top = top_word(value);
  if ((top & 0xFF00) == 0) {
    top = static_cast<uint16_t>(top << 8);
    count = static_cast<uint16_t>(count + 8);
  }
  for (; (top & 0x8000) == 0 && count < 63; ++count) top = static_cast<uint16_t>(top << 1);
  return count;
}

// significand != 0; value = significand * 2^(exponent - 16383 - 63).
Unpacked normalised(uint64_t significand, int32_t exponent) {
  uint16_t shift = leading_zeros(significand);
  // Most values come normalised, and a shift, even by 0, is a helper
  // routine's call in the 8086 build.
  if (shift == 0) return {significand, exponent};
  return {significand << shift, exponent - shift};
}

// A finite non-zero value. A denormal has the scale of the smallest normal.
// A normal value, as nearly all are, is taken as it is: normalised's call,
// with its 64-bit argument and result, costs an 8088 some 500 clocks.
Unpacked unpack(const Extended& x) {
  if (x.exponent != 0 && (top_word(x.significand) & 0x8000) != 0) return {x.significand, x.exponent};
  return normalised(x.significand, x.exponent == 0 ? 1 : x.exponent);
}

// In line wherever it is used: its call, with a 64-bit argument and a
// result in memory, took an 8088 some 370 clocks to build three fields.
[[gnu::always_inline]] inline Extended packed(bool negative, uint64_t significand, int32_t exponent) {
  return {significand, static_cast<uint16_t>(exponent), negative};
}

// Shifts the 128-bit high:low right, folding every bit shifted out of low
// into its lowest bit. One bit a step: the code stays small, and the
// program's shifts are short (11 bits for every rounding to double).
void shift_right_sticky(uint64_t& high, uint64_t& low, uint32_t count) {
  if (count > 128) count = 128;
  for (; count > 0; --count) {
    low = (low >> 1) | (low & 1) | (high << 63);
    high >>= 1;
  }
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

// value + (add << 48), where the sum's top word cannot carry out.
void add_to_top_word(uint64_t& value, uint16_t add) {
  uint16_t words[4];
  __builtin_memcpy(words, &value, sizeof value);
  words[3] = static_cast<uint16_t>(words[3] + add);
  __builtin_memcpy(&value, words, sizeof value);
}

uint16_t digit_of(uint64_t value, uint8_t index) { return static_cast<uint16_t>(value >> (16u * index)); }

uint64_t from_digits(const uint16_t* digits) {
  return (uint64_t{digits[3]} << 48) | (uint64_t{digits[2]} << 32) | (uint32_t{digits[1]} << 16) | digits[0];
}

// The 128-bit product of two 64-bit numbers, by 16-bit digits: each digit
// product and what it adds to fit 32 bits, one MUL on an 8086, and a zero
// digit (most of those of an integer or a float's significand) costs none.
void multiply_64(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
  uint16_t b_digits[4];
  for (uint8_t j = 0; j < 4; ++j) b_digits[j] = digit_of(b, j);
  uint16_t product[8] = {};
  for (uint8_t i = 0; i < 4; ++i) {
    uint16_t a_digit = digit_of(a, i);
    if (a_digit == 0) continue;
    // The rows before this one reached digit i + 3 at most.
    uint32_t carry = 0;
    for (uint8_t j = 0; j < 4; ++j) {
      uint32_t sum = uint32_t{product[i + j]} + carry;
      if (b_digits[j] != 0) sum += uint32_t{a_digit} * b_digits[j];
      product[i + j] = static_cast<uint16_t>(sum);
      carry = sum >> 16;
    }
    product[i + 4] = static_cast<uint16_t>(carry);
  }
  low = from_digits(product);
  high = from_digits(product + 4);
}

// -1, 0 or 1 as |a| is below, equal to or above |b|, for values that are not
// NaN: the encoding orders magnitudes, exponent first, then significand.
int8_t magnitude_order(const Extended& a, const Extended& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (a.significand != b.significand) return a.significand < b.significand ? -1 : 1;
  return 0;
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

  // x is the larger magnitude, and gives the sign of a non-zero result.
  bool b_larger = magnitude_order(b, a) > 0;
  Unpacked x = unpack(b_larger ? b : a);
  Unpacked y = unpack(b_larger ? a : b);
  bool negative = b_larger ? b_negative : a.negative;
  uint64_t high = y.significand;
  uint64_t low = 0;
  shift_right_sticky(high, low, static_cast<uint32_t>(x.exponent - y.exponent));

  uint64_t result = 0;
  if (a.negative == b_negative) {
    result = x.significand + high;
    if (result < high) {
      // A carry out of bit 63: one bit more, moved down into low.
      shift_right_sticky(result, low, 1);
      result |= TOP_BIT;
      ++x.exponent;
    }
  } else {
    // x.significand:0 - high:low. Only an exponent difference of 0 or 1 can
    // cancel more than one leading bit, and those shifts lose nothing, so
    // the folded-in bit never climbs near the rounding point.
    result = x.significand - high - (low != 0 ? 1u : 0u);
    low = 0 - low;
    if (result == 0 && low == 0) return zero(false);
    for (; (result & TOP_BIT) == 0; --x.exponent) {
      result = (result << 1) | (low >> 63);
      low <<= 1;
    }
  }
  return round_pack(negative, result, low, x.exponent);
}

// The result of a * b or a / b when an operand is NaN, infinite or zero: b
// scales as an infinity or as a zero (for a divisor, zero and infinity
// swap). Returns false when both operands are finite and non-zero.
bool scaling_special(const Extended& a, const Extended& b, bool b_infinite, bool b_zero, Extended& result) {
  bool negative = a.negative != b.negative;
  if (is_nan(a) || is_nan(b)) {
    result = nan_result(a, b);
  } else if ((is_infinity(a) && b_zero) || (is_zero(a) && b_infinite)) {
    result = indefinite();
  } else if (is_infinity(a) || b_infinite) {
    result = infinity(negative);
  } else if (is_zero(a) || b_zero) {
    result = zero(negative);
  } else {
    return false;
  }
  return true;
}

// -1, 0 or 1 as a is below, equal to or above b; UNORDERED with a NaN.
constexpr int8_t UNORDERED = 2;
int8_t compare(const Extended& a, const Extended& b) {
  if (is_nan(a) || is_nan(b)) return UNORDERED;
  if (is_zero(a) && is_zero(b)) return 0;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int8_t magnitude = magnitude_order(a, b);
  return a.negative ? static_cast<int8_t>(-magnitude) : magnitude;
}

// A float or a double from its bits at the top of a 64-bit word: the sign
// bit, an exponent field of exponent_bits, then the fraction.
Extended from_binary(uint64_t bits, uint16_t exponent_bits, uint16_t bias) {
  // Sign and exponent field from the top word, which the 8086 build reads
  // from memory where a shift of the 64-bit value would loop bit by bit.
  uint16_t top = top_word(bits);
  bool negative = (top & 0x8000) != 0;
  uint16_t field_max = static_cast<uint16_t>((1u << exponent_bits) - 1);
  uint16_t biased = static_cast<uint16_t>((top & 0x7FFF) >> (15 - exponent_bits));
  // The fraction, its top bit moved to bit 62, just below the integer bit.
  uint64_t fraction = (bits << exponent_bits) & ~TOP_BIT;
  if (biased == field_max) {
    if (fraction == 0) return infinity(negative);
    return {TOP_BIT | QUIET_BIT | fraction, EXT_EXPONENT_MAX, negative};
  }
  // A normal value has its integer bit set: nothing to normalise.
  if (biased != 0) return packed(negative, fraction | TOP_BIT, int32_t{EXT_EXPONENT_BIAS} + biased - bias);
  if (fraction == 0) return zero(negative);
  // A subnormal has the smallest normal's scale and no integer bit.
  Unpacked u = normalised(fraction, int32_t{EXT_EXPONENT_BIAS} + 1 - bias);
  return packed(negative, u.significand, u.exponent);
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
  // Counted and shifted as 32 bits, whose shifts an 8086 does in registers.
  uint16_t shift = 0;
  if ((value >> 16) == 0) {
    value <<= 16;
    shift = 16;
  }
  // The top word's leading zero byte at once, then a bit a pass.
  uint16_t top = static_cast<uint16_t>(value >> 16);
  if ((top & 0xFF00) == 0) {
    top = static_cast<uint16_t>(top << 8);
    shift = static_cast<uint16_t>(shift + 8);
  }
  for (; (top & 0x8000) == 0; ++shift) top = static_cast<uint16_t>(top << 1);
  value <<= shift % 16;
  return packed(false, uint64_t{value} << 32, INTEGER_EXPONENT - 32 - shift);
}

Extended ext_from_i32(int32_t value) {
  bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  Extended x = ext_from_u32(magnitude);
  x.negative = negative;
  return x;
}

// One copy, called by the narrower conversions: inlined into them, its
// result's no-alias scope comes along as an intrinsic the 8086 translator
// does not read.
[[gnu::noinline]] Extended ext_from_u64(uint64_t value) {
  if (value == 0) return zero(false);
  Unpacked u = normalised(value, INTEGER_EXPONENT);
  return packed(false, u.significand, u.exponent);
}

Extended ext_from_float(float value) {
  // Moved up to the top of a double's bits: the same sign, fraction and
  // exponent field, in a narrower field.
  uint64_t bits = uint64_t{__builtin_bit_cast(uint32_t, value)} << 32;
  return from_binary(bits, 8, 127);
}

Extended ext_from_double(double value) { return from_binary(__builtin_bit_cast(uint64_t, value), 11, 1023); }

Extended ext_add(const Extended& a, const Extended& b) { return add_signed(a, b, b.negative); }

Extended ext_sub(const Extended& a, const Extended& b) { return add_signed(a, b, !b.negative); }

Extended ext_mul(const Extended& a, const Extended& b) {
  bool negative = a.negative != b.negative;
  Extended special{};
  if (scaling_special(a, b, is_infinity(b), is_zero(b), special)) return special;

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

Extended ext_div(const Extended& a, const Extended& b) {
  bool negative = a.negative != b.negative;
  Extended special{};
  // Dividing by zero scales as multiplying by infinity, and the other way round.
  // Two ordinary values, as nearly all are, skip the tests (some 2,000
  // clocks on an 8088).
  if (!(is_ordinary(a) && is_ordinary(b)) && scaling_special(a, b, is_zero(b), is_infinity(b), special)) {
    return special;
  }

  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  int32_t exponent = x.exponent - y.exponent + EXT_EXPONENT_BIAS;
  uint64_t quotient = 0;
  uint64_t below = 0;
  if (divide_significands(x.significand, y.significand, quotient, below)) --exponent;
  return round_pack(negative, quotient, below, exponent);
}

Extended ext_abs(const Extended& a) { return {a.significand, a.exponent, false}; }

bool ext_less(const Extended& a, const Extended& b) { return compare(a, b) == -1; }

bool ext_less_equal(const Extended& a, const Extended& b) {
  int8_t order = compare(a, b);
  return order == -1 || order == 0;
}

double ext_quotient(double dividend, double divisor) {
  return ext_to_double(ext_div(ext_from_double(dividend), ext_from_double(divisor)));
}

double ext_to_double(const Extended& a) {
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
      // 53 bits kept of a normal double, fewer of a subnormal.
      uint64_t kept = u.significand >> 11;
      if (exponent > 0) {
        // The 11 bits below the kept ones against one half (0x400), in a
        // word: moving them up to the top of 64 bits is a helper routine's
        // loop in the 8086 build.
        uint16_t below = static_cast<uint16_t>(u.significand & 0x7FF);
        if (below > 0x400 || (below == 0x400 && (kept & 1) != 0)) ++kept;
      } else {
        uint64_t below = u.significand << 53;
        shift_right_sticky(kept, below, static_cast<uint32_t>(1 - exponent));
        if (rounds_up(kept, below)) ++kept;
      }
      // A normal double's stored exponent is one less than the biased one,
      // because the integer bit (bit 52) of kept adds one. A carry of the
      // rounding into bit 53 raises the exponent, up to infinity. The
      // exponent's bits all lie in the top word (bits 52 to 62), which
      // takes the add alone: kept's part of it is below 2^6.
      bits = kept;
      if (exponent > 0) add_to_top_word(bits, static_cast<uint16_t>((exponent - 1) << 4));
    }
  }
  if (a.negative) add_to_top_word(bits, 0x8000);
  return __builtin_bit_cast(double, bits);
}

int64_t ext_to_i64_toward_zero(const Extended& a) {
  if (a.exponent >= INTEGER_EXPONENT) return INT64_MIN;
  if (a.exponent < EXT_EXPONENT_BIAS) return 0;
  uint64_t magnitude = a.significand >> (INTEGER_EXPONENT - a.exponent);
  return static_cast<int64_t>(a.negative ? 0 - magnitude : magnitude);
}
