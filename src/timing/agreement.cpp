#include "timing/agreement.h"

#include "timing/span_timer.h"

namespace {

constexpr Extended HALF = {uint64_t{1} << 63, EXT_EXPONENT_BIAS - 1, false};  // 0.5
constexpr uint8_t NEWTON_STEPS = 7;
constexpr Extended THIRD = {0xAAAAAAAAAAAAAAABull, EXT_EXPONENT_BIAS - 2, false};  // 1/3

Extended million() { return ext_from_u32(1000000); }

}  // namespace

bool too_many_outliers(uint16_t taken, uint16_t outliers) {
  return uint32_t{outliers} * OUTLIER_SHARE_DIVISOR > taken;
}

Extended sampling_variance(const Extended& pass_ticks) {
  Extended per_sample = ext_add(ext_mul(pass_ticks, pass_ticks), ext_from_u16(1));
  return ext_div(per_sample, ext_from_u16(3));
}

Extended at_least_counter_steps(const Extended& variance) {
  return ext_less(variance, THIRD) ? THIRD : variance;
}

bool wider_than_sampling(const Extended& variance, const Extended& pass_ticks) {
  Extended limit = ext_mul(sampling_variance(pass_ticks), ext_from_u16(SPREAD_FACTOR * SPREAD_FACTOR));
  return ext_less(limit, variance);
}

Extended variance_of(uint16_t n, int32_t sum, uint32_t sum2) {
  if (n < 2) return ext_from_i16(-1);
  Extended count = ext_from_u16(n);
  Extended total = ext_from_i32(sum);
  Extended spread = ext_sub(ext_from_u32(sum2), ext_div(ext_mul(total, total), count));
  return ext_div(spread, ext_from_u16(static_cast<uint16_t>(n - 1)));
}

Extended ext_square_root(const Extended& value) {
  if (!ext_less(ext_from_u16(0), value) || value.exponent == EXT_EXPONENT_MAX) return ext_from_u16(0);
  // A first guess with half the exponent lies within a factor of 2 of the
  // root; each step doubles the correct bits.
  Extended x = value;
  int32_t unbiased = int32_t{value.exponent} - EXT_EXPONENT_BIAS;
  x.exponent = static_cast<uint16_t>(EXT_EXPONENT_BIAS + unbiased / 2);
  for (uint8_t step = 0; step < NEWTON_STEPS; ++step) {
    x = ext_mul(ext_add(x, ext_div(value, x)), HALF);
  }
  return x;
}

Extended ppm_of(const Extended& variance, const Extended& value) {
  return ext_div(ext_mul(ext_square_root(variance), million()), value);
}

double pass_microseconds(const Extended& pass_ticks) {
  return ext_to_double(ext_div(ext_mul(pass_ticks, million()), ext_from_double(PIT_HZ)));
}
