// Extended precision as an x87 computes it, in integer arithmetic: a 64-bit
// significand with an explicit integer bit, a 15-bit exponent biased by
// 16383, precision control at 64 bits and rounding to nearest, ties to even.
// Results are the x87's bit for bit, infinities, NaNs, signed zeros and
// denormals included; ext_to_double is FST m64 of the value.
//
// The DOS build has no floating-point unit to lean on (it may run on a 386SX
// with no coprocessor) and no helper library: only 32x32->64-bit multiplies,
// 64-bit adds, subtracts and shifts are used, never a 64-bit division, and
// nothing assumes that int is wider than 16 bits.
#pragma once

#include <stdint.h>

struct Extended {
  uint64_t significand;  // bit 63 is the integer bit: set unless zero or denormal
  uint16_t exponent;     // biased by 16383; 0 for zero and denormals, 0x7FFF for infinity and NaN
  bool negative;
};

constexpr uint16_t EXT_EXPONENT_BIAS = 16383;
constexpr uint16_t EXT_EXPONENT_MAX = 0x7FFF;

// Exact conversions. A signalling NaN comes in quiet, as FLD makes it.
Extended ext_from_u16(uint16_t value);
Extended ext_from_i16(int16_t value);
Extended ext_from_u32(uint32_t value);
Extended ext_from_i32(int32_t value);
// FILD m64 of a value below 2^63, and the unsigned values above it too.
Extended ext_from_u64(uint64_t value);
Extended ext_from_float(float value);
Extended ext_from_double(double value);

// FADD, FSUB, FMUL, FDIV.
Extended ext_add(const Extended& a, const Extended& b);
Extended ext_sub(const Extended& a, const Extended& b);
Extended ext_mul(const Extended& a, const Extended& b);
Extended ext_div(const Extended& a, const Extended& b);
// FABS: clears the sign, of a NaN too.
Extended ext_abs(const Extended& a);

// a < b and a <= b; false when either is NaN; -0 equals +0.
bool ext_less(const Extended& a, const Extended& b);
bool ext_less_equal(const Extended& a, const Extended& b);

// FST m64: one rounding of the 64-bit significand to 53 bits, to a
// subnormal below 2^-1022 and to infinity past the largest double.
double ext_to_double(const Extended& a);
// FLD m64, FDIV m64, FST m64: a quotient of two doubles rounded to double.
double ext_quotient(double dividend, double divisor);
// FISTP m64 with the rounding control at chop: truncation toward zero. A
// value of 2^63 or more in magnitude, an infinity or a NaN gives the
// integer indefinite, -2^63.
int64_t ext_to_i64_toward_zero(const Extended& a);
