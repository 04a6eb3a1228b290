// Our extended-precision arithmetic against the host's x87, bit for bit: every
// operation on ten million operand pairs and more, and every result rounded
// to double as FST m64 rounds it. The operands mix the whole exponent range,
// exact ties at the 64-bit and at the 53-bit rounding points, results next to
// the limits of double and of the extended format, the special values, and
// the values the program itself computes with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/extended.h"
#include "extended_specials.h"

// The reference is the host's long double, which must be the x87's format.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64

namespace {

constexpr uint32_t PAIRS = 10'000'000;
constexpr uint64_t TOP = uint64_t{1} << 63;
constexpr int32_t BIAS = 16383;

// Round to nearest, 64-bit precision, every exception masked.
void set_x87_control() {
  const uint16_t control = 0x037F;
  asm volatile("fldcw %0" : : "m"(control));
}

long double to_long_double(const Extended& x) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &x.significand, 8);
  uint16_t sign_exponent = static_cast<uint16_t>(x.exponent | (x.negative ? 0x8000 : 0));
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

Extended from_long_double(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Extended x{};
  uint16_t sign_exponent = 0;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  x.exponent = sign_exponent & 0x7FFF;
  x.negative = (sign_exponent & 0x8000) != 0;
  return x;
}

bool same(const Extended& a, const Extended& b) {
  return a.significand == b.significand && a.exponent == b.exponent && a.negative == b.negative;
}

uint64_t bits_of(double d) { return __builtin_bit_cast(uint64_t, d); }

std::string hex(const Extended& x) {
  std::ostringstream out;
  out << (x.negative ? "-" : "+") << std::hex << x.exponent << ":" << x.significand;
  return out.str();
}

// splitmix64: fast, and every seed gives a full-period sequence.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  int32_t between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(below(static_cast<uint32_t>(high - low + 1)));
  }
  bool coin() { return (next() & 1) != 0; }
};

// integer * 2^power as a canonical extended value: normal, or denormal
// (bits below its reach dropped), or infinity above the range.
Extended value_of(bool negative, uint64_t integer, int32_t power) {
  if (integer == 0) return {0, 0, negative};
  int shift = __builtin_clzll(integer);
  uint64_t significand = integer << shift;
  int32_t exponent = power + 63 - shift + BIAS;
  if (exponent >= 0x7FFF) return {TOP, 0x7FFF, negative};
  if (exponent <= 0) {
    int32_t down = 1 - exponent;
    significand = down >= 64 ? 0 : significand >> down;
    exponent = 0;
  }
  return {significand, static_cast<uint16_t>(exponent), negative};
}

// A significand of 1 to 64 significant bits, the lowest of them set: short
// ones make exact results and ties.
uint64_t short_integer(Random& r, int bits) {
  uint64_t v = r.next() | 1;
  if (bits < 64) v &= (uint64_t{1} << bits) - 1;
  return v | (uint64_t{1} << (bits - 1));
}

Extended special(uint32_t index) {
  Extended x = extended_specials::TABLE[index % extended_specials::COUNT];
  if (index / extended_specials::COUNT % 2 == 1) x.negative = !x.negative;
  return x;
}
constexpr uint32_t SPECIALS = 2 * extended_specials::COUNT;

// Any canonical value, its exponent uniform over the whole range.
Extended any_value(Random& r) {
  uint32_t kind = r.below(64);
  if (kind == 0) return special(r.below(SPECIALS));
  bool negative = r.coin();
  if (kind == 1) return {(r.next() >> 1) >> r.below(63), 0, negative};  // denormal or zero
  return {r.next() | TOP, static_cast<uint16_t>(1 + r.below(0x7FFE)), negative};
}

// A random double, as the program's stored values are.
Extended double_value(Random& r) {
  double d = __builtin_bit_cast(double, r.next());
  if (r.coin()) {
    // A moderate magnitude, where the program's values lie.
    uint64_t bits = (r.next() & 0x800FFFFFFFFFFFFFull) | (uint64_t(r.between(1023 - 40, 1023 + 40)) << 52);
    d = __builtin_bit_cast(double, bits);
  }
  return ext_from_double(d);
}

// A value of full random significand, or of a short one, near 2^exponent.
Extended near_power(Random& r, int32_t exponent) {
  bool negative = r.coin();
  if (r.coin()) return value_of(negative, r.next() | TOP, exponent - 63);
  int bits = r.between(1, 64);
  return value_of(negative, short_integer(r, bits), exponent - bits + 1);
}

// The exponents around which results must leave the double's normal range,
// round to its subnormals or to zero, or overflow the extended format.
int32_t edge_exponent(Random& r) {
  const int32_t edges[] = {1023, 1024, -1022, -1023, -1074, -1075, -1076, -1086,
                           16383, 16384, -16382, -16383, -16445, -16446, 0};
  return edges[r.below(sizeof edges / sizeof edges[0])] + r.between(-2, 2);
}

enum class Operation { add, sub, mul, div };

Extended apply(Operation op, Extended a, Extended b) {
  switch (op) {
    case Operation::add: return ext_add(a, b);
    case Operation::sub: return ext_sub(a, b);
    case Operation::mul: return ext_mul(a, b);
    case Operation::div: return ext_div(a, b);
  }
  return {};
}

long double reference(Operation op, long double a, long double b) {
  switch (op) {
    case Operation::add: return a + b;
    case Operation::sub: return a - b;
    case Operation::mul: return a * b;
    case Operation::div: return a / b;
  }
  return 0;
}

struct Pair {
  Extended a;
  Extended b;
};

// A line rate of 1 to 65535 spans of 3000 to 63000 ticks each.
double line_rate_like(Random& r) {
  uint32_t spans = 1 + r.below(65535);
  uint32_t ticks_each = 3000 + r.below(60000);
  long double rate = static_cast<long double>(spans) * 229090880.0f / (uint64_t{spans} * ticks_each % 0xFFFFFFFFu + 1);
  return static_cast<double>(rate);
}

// Values the program computes with: spans, tick totals, K_LINE, PIT_HZ, line
// and frame rates, their products and differences, the divisors 1000 and
// 10^6, the ratio constant and the quarter-character bounds.
Pair program_pair(Random& r, Operation op) {
  const double pit_hz = 1193181.6666666667;
  const float k_line = 229090880.0f;
  double rate_a = line_rate_like(r);
  double rate_b = __builtin_bit_cast(double, bits_of(rate_a) + r.between(-5000000, 5000000));
  uint32_t count = r.coin() ? 1 + r.below(65535) : static_cast<uint32_t>(r.next());
  switch (op) {
    case Operation::mul:
      switch (r.below(5)) {
        case 0: return {ext_from_u32(count), ext_from_float(k_line)};
        case 1: return {ext_from_u32(count), ext_from_double(pit_hz)};
        case 2: return {ext_from_double(rate_a), ext_from_double(rate_b)};
        case 3: return {ext_div(ext_mul(ext_from_double(rate_a), ext_from_double(rate_b)),
                                ext_sub(ext_from_double(rate_b), ext_from_double(rate_a))),
                        ext_from_u16(r.coin() ? 7 : 14)};
        default: return {from_long_double(0.005L), ext_from_double(rate_a)};
      }
    case Operation::div:
      switch (r.below(5)) {
        case 0: return {ext_mul(ext_from_u32(count), ext_from_float(k_line)), ext_from_u32(static_cast<uint32_t>(r.next()))};
        case 1: return {ext_mul(ext_from_u32(count), ext_from_double(pit_hz)), ext_from_u32(static_cast<uint32_t>(r.next()))};
        case 2: return {ext_mul(ext_from_double(rate_a), ext_from_double(rate_b)),
                        ext_sub(ext_from_double(rate_b), ext_from_double(rate_a))};
        case 3: return {ext_from_double(rate_a * 100), ext_from_u32(r.coin() ? 1000 : 1000000)};
        default: return {ext_from_double(rate_a * 114), ext_from_double(rate_b)};
      }
    case Operation::add:
    case Operation::sub:
      switch (r.below(3)) {
        case 0: return {ext_from_double(rate_b), ext_from_double(rate_a)};
        case 1: return {ext_div(ext_from_double(rate_a * 93), ext_from_double(rate_b)),
                        r.coin() ? from_long_double(0.5L) : from_long_double(-0.25L)};
        default: return {ext_from_double(rate_a / 300), ext_from_i16(static_cast<int16_t>(r.next()))};
      }
  }
  return {};
}

// Pairs whose exact result needs 54 or 55 bits (ties at 53 bits after an
// exact 64-bit result), or 65 or 66 bits (ties at 64 bits).
Pair tie_pair(Random& r, Operation op, int result_bits) {
  int32_t e = r.between(-60, 60);
  switch (op) {
    case Operation::mul: {
      int bits_a = r.between(1, result_bits - 1);
      int bits_b = result_bits + r.between(0, 1) - bits_a;
      if (bits_b > 64) bits_b = 64;
      return {value_of(r.coin(), short_integer(r, bits_a), e), value_of(r.coin(), short_integer(r, bits_b), r.between(-60, 60))};
    }
    case Operation::div: {
      // The quotient is exact: a = q * b. No 64-bit tie is possible in a
      // quotient of two 64-bit values, so these are 53-bit ties only.
      int bits_b = r.between(1, 10);
      uint64_t b = short_integer(r, bits_b);
      uint64_t q = short_integer(r, 64 - bits_b > 54 ? 54 : 64 - bits_b);
      return {value_of(r.coin(), q * b, e), value_of(r.coin(), b, r.between(-60, 60))};
    }
    case Operation::add:
    case Operation::sub: {
      // An odd integer of result_bits - 1 bits and an even one: their sum or
      // difference is odd and often one bit longer. Or a half of the last
      // place exactly.
      int a_bits = result_bits - 1 > 64 ? 64 : result_bits - 1;
      uint64_t a = short_integer(r, a_bits);
      if (r.below(4) == 0) return {value_of(r.coin(), a, e), value_of(r.coin(), 1, e - 1)};
      uint64_t b = short_integer(r, r.between(1, a_bits));
      return {value_of(r.coin(), a, e), value_of(r.coin(), b, e + 1)};
    }
  }
  return {};
}

constexpr uint32_t FAMILIES = 9;

Pair random_pair(Random& r, Operation op, uint32_t family) {
  switch (family) {
    case 0: return {any_value(r), any_value(r)};
    case 1: {
      // Exponents close together: cancellation, carries and alignments.
      Extended a = any_value(r);
      int32_t e = a.exponent == 0 ? -16382 : int32_t{a.exponent} - BIAS;
      return {a, near_power(r, e + r.between(-70, 70))};
    }
    case 2: {
      int32_t e = r.between(-200, 200);
      return {near_power(r, e), near_power(r, e + r.between(-4, 4))};
    }
    case 3: return {double_value(r), double_value(r)};
    case 4: {
      // Results next to the limits of double and of the extended format.
      int32_t target = edge_exponent(r);
      int32_t ea = r.between(-1100, 1100);
      if (op == Operation::add || op == Operation::sub) {
        return {near_power(r, target), near_power(r, target - r.between(0, 70))};
      }
      if (op == Operation::mul) return {near_power(r, ea), near_power(r, target - ea)};
      return {near_power(r, ea), near_power(r, ea - target)};
    }
    case 5: return program_pair(r, op);
    case 6: return tie_pair(r, op, 54);
    case 7: return tie_pair(r, op, op == Operation::div ? 54 : 65);
    default: return {special(r.below(SPECIALS)), r.coin() ? special(r.below(SPECIALS)) : any_value(r)};
  }
}

bool moderate(long double x) {
  int e = 0;
  std::frexp(x, &e);
  return std::isfinite(x) && x != 0 && e > -8000 && e < 8000;
}

// Is the exact result, s plus err (both x87 values), halfway between s and
// its neighbour on err's side?
bool halfway(long double s, long double err) {
  if (err == 0) return false;
  long double neighbour = std::nextafter(s, err > 0 ? std::numeric_limits<long double>::infinity()
                                                         : -std::numeric_limits<long double>::infinity());
  return neighbour - s == 2 * err;
}

// A tie at 64 bits in the exact result, found by the error-free transforms
// (TwoSum; Dekker's product with a 32-bit split), which need moderate values.
bool tie_at_64(Operation op, long double a, long double b, long double s) {
  if (!moderate(a) || !moderate(b) || !moderate(s)) return false;
  if (op == Operation::add || op == Operation::sub) {
    long double bb = op == Operation::add ? b : -b;
    long double v = s - a;
    return halfway(s, (a - (s - v)) + (bb - v));
  }
  if (op == Operation::mul) {
    const long double split = 4294967297.0L;  // 2^32 + 1
    long double ca = split * a, cb = split * b;
    long double ah = ca - (ca - a), al = a - ah;
    long double bh = cb - (cb - b), bl = b - bh;
    return halfway(s, ((ah * bh - s) + ah * bl + al * bh) + al * bl);
  }
  return false;
}

// A tie at 53 bits when the result is stored as a normal double.
bool tie_at_53(const Extended& r) {
  int32_t e = int32_t{r.exponent} - BIAS;
  return r.exponent != 0x7FFF && r.exponent != 0 && e >= -1022 && e <= 1023 && (r.significand & 0x7FF) == 0x400;
}

struct Tally {
  uint64_t pairs = 0;
  uint64_t mismatches = 0;
  uint64_t ties_64 = 0;
  uint64_t ties_53 = 0;
  int32_t largest_exponent = -100000;  // of an operand or a finite result
  int32_t smallest_exponent = 100000;
};

void note_exponent(Tally& t, const Extended& x) {
  if (x.exponent == 0x7FFF || (x.exponent == 0 && x.significand == 0)) return;
  int32_t e = x.exponent == 0 ? -16382 - __builtin_clzll(x.significand) : int32_t{x.exponent} - BIAS;
  if (e > t.largest_exponent) t.largest_exponent = e;
  if (e < t.smallest_exponent) t.smallest_exponent = e;
}

void check_pair(Operation op, const Pair& p, Tally& t) {
  long double la = to_long_double(p.a), lb = to_long_double(p.b);
  long double expected = reference(op, la, lb);
  Extended got = apply(op, p.a, p.b);
  Extended want = from_long_double(expected);
  double got_double = ext_to_double(got);
  double want_double = static_cast<double>(expected);
  ++t.pairs;
  note_exponent(t, p.a);
  note_exponent(t, p.b);
  note_exponent(t, want);
  if (tie_at_53(want)) ++t.ties_53;
  if (tie_at_64(op, la, lb, expected)) ++t.ties_64;
  if (!same(got, want) || bits_of(got_double) != bits_of(want_double)) {
    if (++t.mismatches <= 10) {
      ADD_FAILURE() << hex(p.a) << " op " << static_cast<int>(op) << " " << hex(p.b) << ": got " << hex(got)
                    << " (double " << std::hex << bits_of(got_double) << "), the x87 gives " << hex(want)
                    << " (double " << bits_of(want_double) << ")";
    }
  }
}

Tally run_operation(Operation op, uint64_t seed) {
  set_x87_control();
  Tally t;
  for (uint32_t i = 0; i < SPECIALS; ++i) {
    for (uint32_t j = 0; j < SPECIALS; ++j) check_pair(op, {special(i), special(j)}, t);
  }
  Random r{seed};
  for (uint32_t i = 0; i < PAIRS; ++i) check_pair(op, random_pair(r, op, i % FAMILIES), t);
  std::cout << t.pairs << " pairs, " << t.ties_64 << " ties at 64 bits, " << t.ties_53
            << " ties at 53 bits, exponents from " << std::dec << t.smallest_exponent << " to "
            << t.largest_exponent << "\n";
  return t;
}

}  // namespace

TEST(ext_add, matches_the_x87) {
  Tally t = run_operation(Operation::add, 1);
  EXPECT_EQ(t.mismatches, 0u);
  EXPECT_GT(t.ties_64, PAIRS / 100);
  EXPECT_GT(t.ties_53, PAIRS / 100);
}

TEST(ext_sub, matches_the_x87) {
  Tally t = run_operation(Operation::sub, 2);
  EXPECT_EQ(t.mismatches, 0u);
  EXPECT_GT(t.ties_64, PAIRS / 100);
  EXPECT_GT(t.ties_53, PAIRS / 100);
}

TEST(ext_mul, matches_the_x87) {
  Tally t = run_operation(Operation::mul, 3);
  EXPECT_EQ(t.mismatches, 0u);
  EXPECT_GT(t.ties_64, PAIRS / 100);
  EXPECT_GT(t.ties_53, PAIRS / 100);
}

TEST(ext_div, matches_the_x87) {
  Tally t = run_operation(Operation::div, 4);
  EXPECT_EQ(t.mismatches, 0u);
  EXPECT_GT(t.ties_53, PAIRS / 100);
}

namespace {

// Values for the one-operand checks: every family of the pairs.
Extended random_value(Random& r, uint32_t i) {
  Pair p = random_pair(r, static_cast<Operation>(i % 4), i / 4 % FAMILIES);
  return r.coin() ? p.a : p.b;
}

}  // namespace

TEST(ext_from_double, is_exact_and_quiets_nans_as_fld_does) {
  set_x87_control();
  Random r{5};
  uint64_t mismatches = 0;
  for (uint32_t i = 0; i < PAIRS; ++i) {
    uint64_t bits = r.next();
    // Every exponent field alike, so subnormals, infinities and NaNs come often.
    if (i % 2 == 0) bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(r.below(0x800)) << 52);
    if (i % 16 == 1) bits &= 0xFFF000000000000Full | (uint64_t{1} << r.below(52));
    double d = __builtin_bit_cast(double, bits);
    volatile double stored = d;
    Extended want = from_long_double(static_cast<long double>(stored));
    Extended got = ext_from_double(d);
    if (!same(got, want) && ++mismatches <= 10) ADD_FAILURE() << std::hex << bits << ": got " << hex(got) << ", want " << hex(want);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(ext_from_float, is_exact_and_quiets_nans_as_fld_does) {
  set_x87_control();
  Random r{6};
  uint64_t mismatches = 0;
  for (uint32_t i = 0; i < PAIRS; ++i) {
    uint32_t bits = static_cast<uint32_t>(r.next());
    if (i % 2 == 0) bits = (bits & 0x807FFFFFu) | (r.below(0x100) << 23);
    float f = __builtin_bit_cast(float, bits);
    volatile float stored = f;
    Extended want = from_long_double(static_cast<long double>(stored));
    Extended got = ext_from_float(f);
    if (!same(got, want) && ++mismatches <= 10) ADD_FAILURE() << std::hex << bits << ": got " << hex(got) << ", want " << hex(want);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(ext_from_u32, integers_are_exact) {
  Random r{7};
  for (uint32_t i = 0; i < PAIRS; ++i) {
    uint32_t v = static_cast<uint32_t>(r.next()) >> r.below(32);
    if (i < 3) v = i == 2 ? 0xFFFFFFFFu : i;
    ASSERT_TRUE(same(ext_from_u32(v), from_long_double(static_cast<long double>(v)))) << v;
  }
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    ASSERT_TRUE(same(ext_from_u16(static_cast<uint16_t>(v)), from_long_double(static_cast<long double>(v)))) << v;
    int16_t s = static_cast<int16_t>(v);
    ASSERT_TRUE(same(ext_from_i16(s), from_long_double(static_cast<long double>(s)))) << s;
  }
}

TEST(ext_to_double, rounds_as_fst_m64) {
  set_x87_control();
  Random r{8};
  uint64_t mismatches = 0;
  for (uint32_t i = 0; i < PAIRS; ++i) {
    Extended x = random_value(r, i);
    // Half of them with the bits below a double's last place at or next to
    // one half.
    if (i % 2 == 0 && x.exponent != 0x7FFF) {
      x.significand = (x.significand & ~uint64_t{0x7FF}) | (0x3FF + r.below(3));
      if (x.exponent != 0) x.significand |= TOP;
    }
    double got = ext_to_double(x);
    double want = static_cast<double>(to_long_double(x));
    if (bits_of(got) != bits_of(want) && ++mismatches <= 10) {
      ADD_FAILURE() << hex(x) << ": got " << std::hex << bits_of(got) << ", want " << bits_of(want);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(ext_less, orders_as_the_x87_compares) {
  set_x87_control();
  Random r{9};
  uint64_t mismatches = 0;
  for (uint32_t i = 0; i < PAIRS; ++i) {
    Pair p = random_pair(r, static_cast<Operation>(i % 4), i / 4 % FAMILIES);
    if (i % 8 == 0) p.b = p.a;
    if (i % 8 == 1) p.b = ext_abs(p.a);
    long double a = to_long_double(p.a), b = to_long_double(p.b);
    bool ok = ext_less(p.a, p.b) == (a < b) && ext_less_equal(p.a, p.b) == (a <= b) &&
              same(ext_abs(p.a), from_long_double(std::fabs(a)));
    if (!ok && ++mismatches <= 10) ADD_FAILURE() << hex(p.a) << " vs " << hex(p.b);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(ext_to_i64_toward_zero, truncates_and_gives_the_indefinite_out_of_range) {
  set_x87_control();
  Random r{10};
  for (uint32_t i = 0; i < PAIRS; ++i) {
    Extended x = random_value(r, i);
    // Most of them within the 64-bit range, where the host's conversion is defined.
    if (i % 4 != 0 && x.exponent != 0x7FFF) x.exponent = static_cast<uint16_t>(BIAS - 3 + r.below(66));
    if (x.exponent == 0 || x.exponent == 0x7FFF) continue;
    if ((x.significand & TOP) == 0) x.significand |= TOP;
    long double v = to_long_double(x);
    if (std::fabs(v) >= 0x1p63L) {
      ASSERT_EQ(ext_to_i64_toward_zero(x), INT64_MIN) << hex(x);
    } else {
      ASSERT_EQ(ext_to_i64_toward_zero(x), static_cast<int64_t>(v)) << hex(x);
    }
  }
  for (uint32_t i = 0; i < SPECIALS; ++i) {
    Extended x = special(i);
    long double v = to_long_double(x);
    int64_t want = std::isnan(v) || std::fabs(v) >= 0x1p63L ? INT64_MIN : static_cast<int64_t>(v);
    EXPECT_EQ(ext_to_i64_toward_zero(x), want) << hex(x);
  }
}

#else

TEST(ext_add, matches_the_x87) { GTEST_SKIP() << "the host's long double is not the x87's format"; }

#endif
