// The word-wise division of significands against the plain one, a quotient
// bit a step: the same 64 bits, the same half and sticky bit, the same
// halving, on divisors of one to four significant 16-bit digits, on digit
// patterns that make the guessed quotient digit too large (once or twice,
// with the add-back), and on the values the program divides.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/significand_division.h"

namespace {

constexpr uint64_t TOP = uint64_t{1} << 63;

// Shift and subtract, one quotient bit a step: 64 bits and the half, the
// sticky bit from the remainder.
bool plain_division(uint64_t x, uint64_t y, uint64_t& quotient, uint64_t& below) {
  uint64_t remainder = x;
  bool halved = remainder < y;
  if (halved) remainder <<= 1;  // bit 64 is lost, and the subtraction takes it back
  remainder -= y;
  quotient = 1;
  bool half = false;
  for (int step = 1; step < 65; ++step) {
    bool carry = (remainder & TOP) != 0;
    remainder <<= 1;
    bool bit = carry || remainder >= y;
    if (bit) remainder -= y;
    if (step < 64) {
      quotient = (quotient << 1) | (bit ? 1u : 0u);
    } else {
      half = bit;
    }
  }
  below = (half ? TOP : 0) | (remainder != 0 ? 1u : 0u);
  return halved;
}

std::string differs(uint64_t x, uint64_t y) {
  uint64_t q1 = 0, b1 = 0, q2 = 0, b2 = 0;
  bool h1 = divide_significands(x, y, q1, b1);
  bool h2 = plain_division(x, y, q2, b2);
  if (q1 == q2 && b1 == b2 && h1 == h2) return "";
  std::ostringstream out;
  out << std::hex << x << " / " << y << ": " << q1 << " " << b1 << " " << h1 << ", plain " << q2 << " " << b2
      << " " << h2;
  return out.str();
}

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Digits that push the guess to its limits: equal top digits, the smallest
// and largest normalised top digit, carries through runs of 0xFFFF.
constexpr uint16_t EDGE_DIGITS[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};

uint64_t edge_value(uint64_t& state, int significant_digits) {
  uint64_t v = 0;
  for (int i = 3; i >= 0; --i) {
    uint64_t r = splitmix(state);
    uint16_t digit = r % 3 == 0 ? static_cast<uint16_t>(r >> 16) : EDGE_DIGITS[(r >> 8) % 7];
    if (i < 4 - significant_digits) digit = 0;
    v |= uint64_t{digit} << (16 * i);
  }
  return v | TOP;
}

}  // namespace

TEST(divide_significands, matches_the_plain_division_on_hard_cases) {
  const std::vector<std::pair<uint64_t, uint64_t>> cases = {
      {TOP, TOP},                                         // exactly 1
      {~uint64_t{0}, ~uint64_t{0}},                       // exactly 1, all digits full
      {~uint64_t{0}, TOP},                                // exact, just below 2
      {TOP, ~uint64_t{0}},                                // just above 1/2
      {~uint64_t{0} - 1, ~uint64_t{0}},                   // just below 1
      {TOP, TOP + 1},                                     // just below 1, a long run of ones
      {TOP + 1, TOP},                                     // exact, the last bit set
      {0xC000000000000000, 0x8000000000000001},           // repeating quotient
      {0x8000000000000000, 0xC000000000000000},           // 2/3: 1010... then sticky
      {0xFFFFFFFFFFFFFFFF, 0x8000000000000001},           // a quotient of all ones at 64 bits
      {0x8000800080008000, 0x8000800080008001},           // equal top digits at each step
      {0xFFFF000000000000, 0x8000FFFF00000000},           // two-digit divisor, the guess twice too large
      {0x8000000000000000, 0x800000000000FFFF},           // four digits, the add-back
      {0x7FFF800000000000 | TOP, 0x8000000180000000},     //
      {0xA2B1C3D4E5F60718, 0xFA00000000000000},           // 1000's significand: one digit
      {0xF5E1000000000000, 0x9896800000000000},           // 10^7 over 10^7's neighbours
      {0xD0A5F00000000000, 0xE3B3A1C000000000},           // spans * K_LINE over ticks: two digits
  };
  for (const auto& [x, y] : cases) EXPECT_EQ(differs(x, y), "");

  uint64_t state = 17;
  uint32_t failures = 0;
  for (int round = 0; round < 2'000'000 && failures < 10; ++round) {
    int x_digits = 1 + static_cast<int>(splitmix(state) % 4);
    int y_digits = 1 + static_cast<int>(splitmix(state) % 4);
    uint64_t x = edge_value(state, x_digits);
    uint64_t y = round % 2 == 0 ? edge_value(state, y_digits) : (splitmix(state) | TOP) >> (16 * (4 - y_digits))
                                                                   << (16 * (4 - y_digits)) | TOP;
    std::string fault = differs(x, y);
    if (!fault.empty()) {
      ADD_FAILURE() << fault;
      ++failures;
    }
  }
}
