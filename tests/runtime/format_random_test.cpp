// The formatter against glibc's snprintf on many random values and formats.
// The generator has a fixed seed, so a failure repeats; each failure reports
// the value's bits in hexadecimal.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "format_compare.h"

namespace {

constexpr int PROGRAM_FORMAT_CASES = 1000000;
constexpr int RANDOM_FORMAT_CASES = 200000;
constexpr int TIE_CASES = 100000;
constexpr int INTEGER_CASES = 200000;
constexpr int FAILURES_SHOWN = 10;

// Counts disagreements and reports the first few in full.
struct Mismatches {
  int count = 0;
};

void compare(Mismatches& m, const char* fmt, double value) {
  FormatPair pair = format_both(fmt, value);
  if (pair.ours == pair.theirs && pair.ours_length == pair.theirs_length) return;
  if (++m.count <= FAILURES_SHOWN) {
    uint64_t bits = __builtin_bit_cast(uint64_t, value);
    ADD_FAILURE() << fmt << " of bits 0x" << std::hex << bits << " (" << std::hexfloat << value
                  << "): ours \"" << pair.ours << "\" glibc \"" << pair.theirs << "\"";
  }
}

// Any double: random sign, exponent field and mantissa, so that subnormals,
// infinities and NaNs all appear.
double random_bits(std::mt19937_64& rng) {
  uint64_t bits = rng();
  if (rng() % 64 == 0) bits &= ~(uint64_t(0x7FF) << 52);  // more subnormals than 1 in 2048
  return __builtin_bit_cast(double, bits);
}

// The range the program prints: 1e-3 to 1e6, uniform in the logarithm.
double random_measured(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> exponent(-3.0, 6.0);
  return pow(10.0, exponent(rng));
}

}  // namespace

TEST(format, program_formats_match_glibc_on_random_bit_patterns) {
  std::mt19937_64 rng(1);
  Mismatches m;
  for (int i = 0; i < PROGRAM_FORMAT_CASES; ++i) {
    double value = random_bits(rng);
    compare(m, "%10.6lf", value);
    compare(m, "%8.2f", value);
  }
  EXPECT_EQ(m.count, 0);
}

TEST(format, program_formats_match_glibc_on_measured_range) {
  std::mt19937_64 rng(2);
  Mismatches m;
  for (int i = 0; i < PROGRAM_FORMAT_CASES; ++i) {
    double value = random_measured(rng);
    compare(m, "%10.6lf", value);
    compare(m, "%8.2f", value);
  }
  EXPECT_EQ(m.count, 0);
}

TEST(format, random_flags_width_and_precision_match_glibc) {
  std::mt19937_64 rng(3);
  Mismatches m;
  for (int i = 0; i < RANDOM_FORMAT_CASES; ++i) {
    std::string fmt = "%";
    for (char flag : {'-', '0', '+', ' ', '#'}) {
      if (rng() % 3 == 0) fmt += flag;
    }
    if (rng() % 4 != 0) fmt += std::to_string(rng() % 21);
    if (rng() % 4 != 0) fmt += '.' + std::to_string(rng() % 21);
    fmt += rng() % 2 == 0 ? "f|" : "lf|";
    double value = rng() % 2 == 0 ? random_bits(rng) : random_measured(rng);
    compare(m, fmt.c_str(), rng() % 2 == 0 ? value : -value);
  }
  EXPECT_EQ(m.count, 0);
}

// A value lies exactly halfway between two texts with p decimals when it is
// an odd multiple of 2^-(p+1); its neighbours one bit away must round apart.
TEST(format, exact_ties_and_their_neighbours_round_like_glibc) {
  std::mt19937_64 rng(4);
  Mismatches m;
  for (int i = 0; i < TIE_CASES; ++i) {
    int precision = static_cast<int>(rng() % 21);
    int bits = 1 + static_cast<int>(rng() % 53);
    uint64_t odd = (rng() >> (64 - bits)) | 1;
    double tie = ldexp(static_cast<double>(odd), -(precision + 1));
    std::string fmt = "%." + std::to_string(precision) + "f";
    compare(m, fmt.c_str(), tie);
    compare(m, fmt.c_str(), -tie);
    compare(m, fmt.c_str(), nextafter(tie, 0.0));
    compare(m, fmt.c_str(), nextafter(tie, INFINITY));
  }
  EXPECT_EQ(m.count, 0);
}

TEST(format, random_integer_formats_match_glibc) {
  std::mt19937_64 rng(5);
  int mismatches = 0;
  for (int i = 0; i < INTEGER_CASES; ++i) {
    std::string fmt = "%";
    for (char flag : {'-', '0', '+', ' ', '#'}) {
      if (rng() % 3 == 0) fmt += flag;
    }
    if (rng() % 3 != 0) fmt += std::to_string(rng() % 21);
    if (rng() % 3 == 0) fmt += '.' + std::to_string(rng() % 21);
    const char* sizes[] = {"", "h", "l"};
    size_t size = static_cast<size_t>(rng() % 3);
    fmt += sizes[size];
    fmt += "duxX"[rng() % 4];
    fmt += '|';
    // Small values as often as large ones, so that short digit runs are tried.
    uint64_t raw = rng() >> (rng() % 64);
    FormatPair pair = size == 2 ? format_both(fmt.c_str(), static_cast<long>(raw))
                                : format_both(fmt.c_str(), static_cast<int>(static_cast<uint32_t>(raw)));
    if (pair.ours != pair.theirs || pair.ours_length != pair.theirs_length) {
      if (++mismatches <= FAILURES_SHOWN) {
        ADD_FAILURE() << fmt << " of 0x" << std::hex << raw << ": ours \"" << pair.ours << "\" glibc \""
                      << pair.theirs << "\"";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}
