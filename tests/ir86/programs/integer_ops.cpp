// Every integer operation our IR uses, at every width, on the edge values:
// each result printed in hexadecimal, so that the host's bytes and the
// translated program's bytes can be compared. Signed overflow is avoided
// (sums and products are formed unsigned); INT_MIN / -1 is left out.
#include <stdint.h>

#include "test_output.h"

// Bit patterns the compiler cannot see through (a global with external
// linkage may change before the program runs): each type takes their low bits,
// which gives it 0, 1, 2, -1, its minimum and maximum and some in between.
uint64_t operand_bits[] = {0,
                           1,
                           2,
                           0x7F,
                           0x80,
                           0xFF,
                           0x7FFF,
                           0x8000,
                           0xFFFF,
                           0x80000000,
                           0x7FFFFFFFFFFFFFFF,
                           0x8000000000000000,
                           0xFFFFFFFFFFFFFFFF,
                           0x123456789ABCDEF1};
constexpr uint8_t OPERANDS = sizeof operand_bits / sizeof operand_bits[0];

uint8_t shift_counts[] = {0, 1, 3, 7, 8, 15, 16, 31, 32, 63};
constexpr uint8_t SHIFT_COUNTS = sizeof shift_counts;

namespace {

template <class T>
struct Traits;
template <>
struct Traits<uint8_t> {
  using U = uint8_t;
  static constexpr uint8_t bits = 8;
  static constexpr bool is_signed = false;
};
template <>
struct Traits<int8_t> {
  using U = uint8_t;
  static constexpr uint8_t bits = 8;
  static constexpr bool is_signed = true;
};
template <>
struct Traits<uint16_t> {
  using U = uint16_t;
  static constexpr uint8_t bits = 16;
  static constexpr bool is_signed = false;
};
template <>
struct Traits<int16_t> {
  using U = uint16_t;
  static constexpr uint8_t bits = 16;
  static constexpr bool is_signed = true;
};
template <>
struct Traits<uint32_t> {
  using U = uint32_t;
  static constexpr uint8_t bits = 32;
  static constexpr bool is_signed = false;
};
template <>
struct Traits<int32_t> {
  using U = uint32_t;
  static constexpr uint8_t bits = 32;
  static constexpr bool is_signed = true;
};
template <>
struct Traits<uint64_t> {
  using U = uint64_t;
  static constexpr uint8_t bits = 64;
  static constexpr bool is_signed = false;
};
template <>
struct Traits<int64_t> {
  using U = uint64_t;
  static constexpr uint8_t bits = 64;
  static constexpr bool is_signed = true;
};

template <class T>
T operand(uint8_t i) {
  return static_cast<T>(static_cast<typename Traits<T>::U>(operand_bits[i]));
}

template <class T>
void out_value(T v) {
  out_hex(static_cast<typename Traits<T>::U>(v), Traits<T>::bits / 4);
}

template <class T>
bool is_minimum(T v) {
  using U = typename Traits<T>::U;
  return Traits<T>::is_signed && static_cast<U>(v) == static_cast<U>(U(1) << (Traits<T>::bits - 1));
}

// Each operation out of line, so that its operands stay unknown.
template <class U>
[[gnu::noinline]] U op_add(U a, U b) { return static_cast<U>(0u + a + b); }
template <class U>
[[gnu::noinline]] U op_sub(U a, U b) { return static_cast<U>(0u + a - b); }
template <class U>
[[gnu::noinline]] U op_mul(U a, U b) { return static_cast<U>(1u * a * b); }
template <class U>
[[gnu::noinline]] U op_and(U a, U b) { return static_cast<U>(a & b); }
template <class U>
[[gnu::noinline]] U op_or(U a, U b) { return static_cast<U>(a | b); }
template <class U>
[[gnu::noinline]] U op_xor(U a, U b) { return static_cast<U>(a ^ b); }
template <class T>
[[gnu::noinline]] T op_div(T a, T b) { return static_cast<T>(a / b); }
template <class T>
[[gnu::noinline]] T op_rem(T a, T b) { return static_cast<T>(a % b); }
template <class T>
[[gnu::noinline]] T op_shl(T a, uint8_t n) {
  using U = typename Traits<T>::U;
  return static_cast<T>(static_cast<U>(1u * static_cast<U>(a) << n));
}
template <class T>
[[gnu::noinline]] T op_shr(T a, uint8_t n) { return static_cast<T>(a >> n); }
// The top bits of b shifted in below a: a funnel shift by a constant.
template <class U, uint8_t K>
[[gnu::noinline]] U op_funnel(U a, U b) {
  return static_cast<U>(static_cast<U>(1u * a << K) | b >> (Traits<U>::bits - K));
}
template <class T>
[[gnu::noinline]] T op_min(T a, T b) { return a < b ? a : b; }
template <class T>
[[gnu::noinline]] T op_max(T a, T b) { return a > b ? a : b; }
template <class T>
[[gnu::noinline]] T op_saturating_sub(T a, T b) { return a > b ? static_cast<T>(a - b) : 0; }
template <class T>
[[gnu::noinline]] T op_abs(T a) {
  using U = typename Traits<T>::U;
  return a < 0 ? static_cast<T>(static_cast<U>(0u - static_cast<U>(a))) : a;
}
template <class T>
[[gnu::noinline]] uint8_t op_compare(T a, T b) {
  return static_cast<uint8_t>((a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 |
                              (a >= b) << 5);
}
template <class T>
[[gnu::noinline]] T op_select(bool c, T a, T b) { return c ? a : b; }
template <class To, class From>
[[gnu::noinline]] To op_convert(From v) { return static_cast<To>(v); }

// Against a constant the translator may treat a word of zero specially.
template <class T, uint64_t C>
[[gnu::noinline]] uint8_t op_equals_constant(T a) {
  return static_cast<uint8_t>((a == static_cast<T>(C)) | (a != static_cast<T>(C)) << 1);
}

[[gnu::noinline]] bool bool_and(bool a, bool b) { return a && b; }
[[gnu::noinline]] bool bool_or(bool a, bool b) { return a || b; }
[[gnu::noinline]] bool bool_xor(bool a, bool b) { return a != b; }
[[gnu::noinline]] bool bool_less(bool a, bool b) { return a < b; }

template <class T, class Op>
void binary_table(const char* name, Op op, bool divides) {
  out_text(name);
  out_char(' ');
  out_hex(Traits<T>::bits, 2);
  out_char(Traits<T>::is_signed ? 's' : 'u');
  out_char(':');
  for (uint8_t i = 0; i < OPERANDS; ++i) {
    for (uint8_t j = 0; j < OPERANDS; ++j) {
      T a = operand<T>(i);
      T b = operand<T>(j);
      if (divides && (b == 0 || (is_minimum(a) && b == static_cast<T>(-1)))) continue;
      out_char(' ');
      out_value(op(a, b));
    }
  }
  out_char('\n');
}

template <class T>
void shift_table() {
  static const char* const names[] = {"shl", "shr"};
  for (uint8_t k = 0; k < 2; ++k) {
    out_text(names[k]);
    out_char(' ');
    out_hex(Traits<T>::bits, 2);
    out_char(Traits<T>::is_signed ? 's' : 'u');
    out_char(':');
    for (uint8_t i = 0; i < OPERANDS; ++i) {
      for (uint8_t j = 0; j < SHIFT_COUNTS; ++j) {
        if (shift_counts[j] >= Traits<T>::bits) continue;
        out_char(' ');
        T a = operand<T>(i);
        out_value(k == 0 ? op_shl<T>(a, shift_counts[j]) : op_shr<T>(a, shift_counts[j]));
      }
    }
    out_char('\n');
  }
}

template <class T>
void unsigned_tables() {
  binary_table<T>("add", [](T a, T b) { return op_add<T>(a, b); }, false);
  binary_table<T>("sub", [](T a, T b) { return op_sub<T>(a, b); }, false);
  binary_table<T>("mul", [](T a, T b) { return op_mul<T>(a, b); }, false);
  binary_table<T>("and", [](T a, T b) { return op_and<T>(a, b); }, false);
  binary_table<T>("or", [](T a, T b) { return op_or<T>(a, b); }, false);
  binary_table<T>("xor", [](T a, T b) { return op_xor<T>(a, b); }, false);
  binary_table<T>("usat", [](T a, T b) { return op_saturating_sub<T>(a, b); }, false);
  if (Traits<T>::bits >= 16) {
    binary_table<T>("fsh1", [](T a, T b) { return op_funnel<T, 1>(a, b); }, false);
    binary_table<T>("fsh7", [](T a, T b) { return op_funnel<T, 7>(a, b); }, false);
  }
}

template <class T>
void ordered_tables() {
  binary_table<T>("div", [](T a, T b) { return op_div<T>(a, b); }, true);
  binary_table<T>("rem", [](T a, T b) { return op_rem<T>(a, b); }, true);
  binary_table<T>("min", [](T a, T b) { return op_min<T>(a, b); }, false);
  binary_table<T>("max", [](T a, T b) { return op_max<T>(a, b); }, false);
  binary_table<T>("cmp", [](T a, T b) { return static_cast<T>(op_compare<T>(a, b)); }, false);
  binary_table<T>("sel", [](T a, T b) { return op_select<T>((static_cast<uint8_t>(a) & 2) != 0, a, b); }, false);
  shift_table<T>();
}

template <class T>
void abs_table() {
  out_text("abs:");
  for (uint8_t i = 0; i < OPERANDS; ++i) {
    out_char(' ');
    out_value(op_abs<T>(operand<T>(i)));
  }
  out_char('\n');
}

// Every value through every pair of types: zext, sext and trunc.
template <class From>
void convert_tables() {
  out_text("from ");
  out_hex(Traits<From>::bits, 2);
  out_char(Traits<From>::is_signed ? 's' : 'u');
  out_char(':');
  for (uint8_t i = 0; i < OPERANDS; ++i) {
    From v = operand<From>(i);
    out_char(' ');
    out_value(op_convert<uint8_t>(v));
    out_value(op_convert<uint16_t>(v));
    out_value(op_convert<uint32_t>(v));
    out_value(op_convert<uint64_t>(v));
    out_value(op_convert<int8_t>(v));
    out_value(op_convert<int16_t>(v));
    out_value(op_convert<int32_t>(v));
    out_value(op_convert<int64_t>(v));
    out_char(op_convert<bool>(v) ? '1' : '0');
  }
  out_char('\n');
}

// Each operand against constants with zero in some of their words.
template <class T>
void equals_constant_table() {
  out_text("eqk ");
  out_hex(Traits<T>::bits, 2);
  out_char(':');
  for (uint8_t i = 0; i < OPERANDS; ++i) {
    T a = operand<T>(i);
    out_char(' ');
    out_hex(op_equals_constant<T, 0>(a), 1);
    out_hex(op_equals_constant<T, 1>(a), 1);
    out_hex(op_equals_constant<T, 0x8000>(a), 1);
    out_hex(op_equals_constant<T, 0x80000000>(a), 1);
    out_hex(op_equals_constant<T, 0x7FFF0000FFFF>(a), 1);
    out_hex(op_equals_constant<T, 0x8000000000000000>(a), 1);
  }
  out_char('\n');
}

// A signed byte argument, and a signed byte result, widened as unsigned:
// the word that carries each holds it sign-extended, so the high byte must
// be cleared.
[[gnu::noinline]] uint16_t widen_signed_argument(int8_t c) { return static_cast<uint8_t>(c); }
[[gnu::noinline]] int8_t signed_byte(uint8_t i) { return static_cast<int8_t>(operand_bits[i]); }

void widen_table() {
  out_text("widen:");
  for (uint8_t i = 0; i < OPERANDS; ++i) {
    out_char(' ');
    out_hex(widen_signed_argument(static_cast<int8_t>(operand_bits[i])), 4);
    out_hex(static_cast<uint8_t>(signed_byte(i)), 4);
  }
  out_char('\n');
}

void bool_table() {
  out_text("bool:");
  for (uint8_t i = 0; i < 4; ++i) {
    bool a = (operand_bits[i] & 1) != 0;
    bool b = (operand_bits[i + 1] & 1) != 0;
    out_char(' ');
    out_char(bool_and(a, b) ? '1' : '0');
    out_char(bool_or(a, b) ? '1' : '0');
    out_char(bool_xor(a, b) ? '1' : '0');
    out_char(bool_less(a, b) ? '1' : '0');
    out_hex(op_convert<uint64_t>(a), 16);
    out_hex(static_cast<uint64_t>(op_convert<int64_t>(a)), 16);
  }
  out_char('\n');
}

}  // namespace

extern "C" int test_main() {
  unsigned_tables<uint8_t>();
  unsigned_tables<uint16_t>();
  unsigned_tables<uint32_t>();
  unsigned_tables<uint64_t>();
  ordered_tables<uint8_t>();
  ordered_tables<int8_t>();
  ordered_tables<uint16_t>();
  ordered_tables<int16_t>();
  ordered_tables<uint32_t>();
  ordered_tables<int32_t>();
  ordered_tables<uint64_t>();
  ordered_tables<int64_t>();
  abs_table<int8_t>();
  abs_table<int16_t>();
  abs_table<int32_t>();
  abs_table<int64_t>();
  convert_tables<uint8_t>();
  convert_tables<int8_t>();
  convert_tables<uint16_t>();
  convert_tables<int16_t>();
  convert_tables<uint32_t>();
  convert_tables<int32_t>();
  convert_tables<uint64_t>();
  convert_tables<int64_t>();
  equals_constant_table<uint32_t>();
  equals_constant_table<uint64_t>();
  bool_table();
  widen_table();
  out_flush();
  return 0;
}
