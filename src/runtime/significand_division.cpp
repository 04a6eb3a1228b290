#include "runtime/significand_division.h"

#include "runtime/words.h"

// Long division by 16-bit digits, the schoolbook way with the quotient digit
// guessed from the top two digits of the running remainder and the divisor's
// top digit (then at most two too large, and after the test against the
// divisor's second digit at most one, taken back by one add). Each guess is
// a 32-bit by 16-bit division, DIV on an 8086; the divisor's trailing zero
// digits are dropped down to two, so that a divisor of 32 significant bits
// or fewer (a tick count, 1000) has its own short path. The quotient is
// floor(x * 2^64 / y), 64 or 65 bits: where it has 64 (x < y) the rounding's
// next bit is whether twice the remainder reaches the divisor.

namespace {

constexpr uint8_t SIGNIFICAND_DIGITS = 4;
constexpr uint8_t QUOTIENT_DIGITS = 5;  // x * 2^64 / y < 2^65
constexpr uint32_t DIGIT_BASE = 0x10000;

// Whether twice the n-digit r is above the n-digit v, from the top digit
// down; r's top bit is bit 16 * n of the double.
bool twice_exceeds(const uint16_t* r, const uint16_t* v, uint8_t n) {
  if ((r[n - 1] & 0x8000) != 0) return true;
  for (uint8_t i = n; i-- > 0;) {
    uint16_t twice = static_cast<uint16_t>(r[i] << 1);
    if (i > 0) twice = static_cast<uint16_t>(twice | (r[i - 1] >> 15));
    if (twice != v[i]) return twice > v[i];
  }
  return false;
}

}  // namespace

bool divide_significands(uint64_t x, uint64_t y, uint64_t& quotient, uint64_t& below) {
  // The divisor's digits above its trailing zero ones: n of them, the top
  // one with its top bit set, as the guess needs. At least two are kept: a
  // one-digit divisor d is taken as the two digits d, 0, which scales the
  // dividend and remainder alike and leaves the quotient as it is.
  // The digits are the words of the values (words.h).
  uint16_t y_digits[SIGNIFICAND_DIGITS];
  words_of(y, y_digits);
  uint8_t dropped = 0;
  while (dropped < SIGNIFICAND_DIGITS - 2 && y_digits[dropped] == 0) ++dropped;
  uint8_t n = static_cast<uint8_t>(SIGNIFICAND_DIGITS - dropped);
  const uint16_t* v = y_digits + dropped;

  // The dividend x * 2^(64 - 16 * dropped), with a zero digit on top.
  constexpr uint8_t MOST_DIGITS = SIGNIFICAND_DIGITS + QUOTIENT_DIGITS;
  uint16_t u[MOST_DIGITS] = {};
  uint8_t zeros = static_cast<uint8_t>(QUOTIENT_DIGITS - 1 - dropped);
  words_of(x, u + zeros);

  uint16_t q[QUOTIENT_DIGITS];
  uint16_t sticky = 0;
  uint16_t half = 0;
  if (n == 2) {
    // A divisor of 32 significant bits (a tick count, a short integer): the
    // remainder is one 32-bit value below it, and the test against the
    // divisor's low digit makes each guess exact, so nothing is taken back.
    // The step is 16- and 32-bit values, not the digit arrays, with two
    // 16-bit products (one MUL each) a digit.
    const uint16_t high = v[1];
    const uint16_t low = v[0];
    const uint32_t divisor = (uint32_t{high} << 16) | low;
    uint32_t rest = (uint32_t{u[QUOTIENT_DIGITS + 1]} << 16) | u[QUOTIENT_DIGITS];
    for (uint16_t j = QUOTIENT_DIGITS; j-- > 0;) {
      const uint16_t next = u[j];
      // rest < divisor, so rest's top word is at most high, and where it
      // equals high the guess would reach 2^16: the largest digit is taken,
      // and rest - 0xFFFF * high is its low word plus high.
      uint16_t guess = 0xFFFF;
      uint32_t guess_rest = (rest & 0xFFFF) + high;
      if ((rest >> 16) < high) {
        guess = static_cast<uint16_t>(rest / high);
        guess_rest = rest - uint32_t{guess} * high;
      }
      // guess * divisor above rest * 2^16 + next, told by the low digit while
      // guess_rest has one digit; with two, guess * low (below 2^32) cannot
      // reach guess_rest * 2^16.
      uint32_t low_product = uint32_t{guess} * low;
      while (guess_rest < DIGIT_BASE && low_product > ((guess_rest << 16) | next)) {
        --guess;
        guess_rest += high;
        low_product -= low;
      }
      // rest * 2^16 + next - guess * divisor, which is below the divisor:
      // its 32 bits are exact, whatever was carried out of them.
      rest = ((guess_rest << 16) | next) - low_product;
      q[j] = guess;
    }
    sticky = rest != 0 ? 1 : 0;
    // Twice the remainder above the divisor, for the half of a 64-bit quotient.
    half = (rest >> 31) != 0 || (rest << 1) > divisor ? 1 : 0;
  }
  for (uint8_t j = QUOTIENT_DIGITS; n > 2 && j-- > 0;) {
    // The remainder u[j .. j + n] is below the divisor, so its top digit is
    // at most v[n - 1] and the guess at most two above 0xFFFF.
    uint32_t top = (uint32_t{u[j + n]} << 16) | u[j + n - 1];
    uint32_t guess = top / v[n - 1];
    uint32_t rest = top - guess * v[n - 1];
    while (guess >= DIGIT_BASE || guess * v[n - 2] > ((rest << 16) | u[j + n - 2])) {
      --guess;
      rest += v[n - 1];
      if (rest >= DIGIT_BASE) break;
    }
    // u[j .. j + n] -= guess * v.
    uint32_t carry = 0;
    uint16_t borrow = 0;
    for (uint8_t i = 0; i < n; ++i) {
      uint32_t product = guess * v[i] + carry;
      carry = product >> 16;
      uint32_t difference = uint32_t{u[i + j]} - static_cast<uint16_t>(product) - borrow;
      u[i + j] = static_cast<uint16_t>(difference);
      borrow = (difference >> 16) != 0 ? 1 : 0;
    }
    uint32_t difference = uint32_t{u[j + n]} - carry - borrow;
    u[j + n] = static_cast<uint16_t>(difference);
    if ((difference >> 16) != 0) {
      // One too many: add the divisor back (the carry out of the top digit
      // cancels the borrow).
      --guess;
      uint32_t sum = 0;
      for (uint8_t i = 0; i < n; ++i) {
        sum = uint32_t{u[i + j]} + v[i] + (sum >> 16);
        u[i + j] = static_cast<uint16_t>(sum);
      }
      u[j + n] = static_cast<uint16_t>(u[j + n] + (sum >> 16));
    }
    q[j] = static_cast<uint16_t>(guess);
  }

  // The remainder, n digits in u[0 .. n - 1].
  if (n > 2) {
    for (uint8_t i = 0; i < n; ++i) sticky |= u[i];
    half = twice_exceeds(u, v, n) ? 1 : 0;
  }
  bool halved = q[QUOTIENT_DIGITS - 1] == 0;
  if (!halved) {
    // 65 bits: the lowest is the half.
    half = static_cast<uint16_t>(q[0] & 1);
    for (uint8_t i = 0; i + 1 < QUOTIENT_DIGITS; ++i) {
      q[i] = static_cast<uint16_t>((q[i] >> 1) | (q[i + 1] << 15));
    }
  }
  // With 64 bits, the half is 2 * remainder > divisor, as found above. They
  // are never equal (x * 2^65 would be an odd multiple of y, whose factor
  // 2^65 y cannot hold), so that the remainder also gives what is left after
  // the half.
  __builtin_memcpy(&quotient, q, sizeof quotient);
  below = (uint64_t{half} << 63) | (sticky != 0 ? 1u : 0u);
  return halved;
}
