#include "runtime/format.h"

// Every number is converted with integer arithmetic only, so that the DOS
// build (x87, no C library) and the host give the same bytes. Only 32-bit
// division and 32x32->64-bit multiplication are used: a 64-bit division would
// need a helper routine from the compiler's library, which the DOS build lacks.
//
// A double is m * 2^e with a 53-bit integer m and -1074 <= e <= 971. Its
// integer part (below 2^1024, at most 309 digits) is built directly in base
// 10^4, 16 bits at a time; its fraction (at most 1074 bits) is a binary fixed-point
// number whose digits come out one at a time as the carry of a multiplication
// by 10. Both are exact, so rounding can look at the true remainder.

namespace {

constexpr uint32_t DECIMAL_LIMB_BASE = 10000;  // four digits a limb
constexpr uint8_t DECIMAL_LIMBS = 78;           // 312 digits > 2^1024
constexpr uint8_t FRACTION_LIMBS = 34;               // 1088 bits >= 1074
constexpr int16_t FRACTION_BITS = FRACTION_LIMBS * 32;

constexpr uint16_t DOUBLE_EXPONENT_MAX = 0x7FF;  // infinity and NaN
constexpr int16_t DOUBLE_EXPONENT_BIAS = 1075;   // 1023 plus the 52 stored bits
constexpr uint64_t DOUBLE_HIDDEN_BIT = uint64_t(1) << 52;

// Where the text goes: bytes past cap - 1 are counted but not stored.
struct Output {
  char* out;
  uint16_t cap;
  uint32_t length;
};

// One conversion as written in the format text.
struct Spec {
  bool left;      // '-'
  bool zero;      // '0'
  bool plus;      // '+'
  bool space;     // ' '
  bool alternate; // '#'
  bool has_precision;
  uint32_t width;
  uint32_t precision;
};

// An unsigned integer in base 10^4, lowest limb first.
struct Decimal {
  uint16_t limb[DECIMAL_LIMBS];
  uint8_t count;  // 0 for the value 0
};

void put(Output& o, char c) {
  if (o.length + 1 < o.cap) o.out[o.length] = c;
  ++o.length;
}

void put_repeated(Output& o, char c, uint32_t count) {
  for (; count > 0; --count) put(o, c);
}

void put_text(Output& o, const char* text, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) put(o, text[i]);
}

// Writes the padding that goes before the body and the lead (sign and 0x);
// returns the spaces still owed after the body. length counts lead and body.
uint32_t open_field(Output& o, const Spec& s, uint32_t length, const char* lead,
                    bool zero_fill) {
  uint32_t pad = s.width > length ? s.width - length : 0;
  uint32_t lead_length = 0;
  while (lead[lead_length] != 0) ++lead_length;
  if (s.left) {
    put_text(o, lead, lead_length);
    return pad;
  }
  if (s.zero && zero_fill) {
    put_text(o, lead, lead_length);
    put_repeated(o, '0', pad);
  } else {
    put_repeated(o, ' ', pad);
    put_text(o, lead, lead_length);
  }
  return 0;
}

// d = d * 2^shift + add, for shift <= 16 and add < 2^16.
void decimal_shift_add(Decimal& d, uint8_t shift, uint32_t add) {
  uint32_t carry = add;
  for (uint8_t i = 0; i < d.count; ++i) {
    uint32_t v = (uint32_t(d.limb[i]) << shift) + carry;  // below 10^4 * 2^16 + 2^17
    d.limb[i] = static_cast<uint16_t>(v % DECIMAL_LIMB_BASE);
    carry = v / DECIMAL_LIMB_BASE;
  }
  for (; carry != 0; carry /= DECIMAL_LIMB_BASE) {
    d.limb[d.count++] = static_cast<uint16_t>(carry % DECIMAL_LIMB_BASE);
  }
}

// Sets d to floor(m * 2^e).
void decimal_from_binary(Decimal& d, uint64_t m, int16_t e) {
  d.count = 0;
  d.limb[0] = 0;
  if (e < 0) {
    m = e > -64 ? m >> -e : 0;
    e = 0;
  }
  for (int8_t bit = 48; bit >= 0; bit -= 16) decimal_shift_add(d, 16, uint32_t(m >> bit) & 0xFFFF);
  for (; e > 0; e -= 16) decimal_shift_add(d, e < 16 ? static_cast<uint8_t>(e) : 16, 0);
}

void decimal_add_one(Decimal& d) { decimal_shift_add(d, 0, 1); }

// The number of digits, 0 for the value 0.
uint32_t decimal_digits(const Decimal& d) {
  if (d.count == 0) return 0;
  uint32_t n = 4u * d.count - 3u;
  for (uint32_t top = d.limb[d.count - 1]; top >= 10; top /= 10) ++n;
  return n;
}

// Writes all digits, none for the value 0.
void put_decimal(Output& o, const Decimal& d) {
  uint32_t digits = decimal_digits(d);
  for (uint32_t i = digits; i > 0; --i) {
    uint32_t v = d.limb[(i - 1) / 4];
    for (uint32_t k = (i - 1) % 4; k > 0; --k) v /= 10;
    put(o, static_cast<char>('0' + v % 10));
  }
}

// The fraction below 1 of m * 2^e, as a fixed-point number with its binary
// point above the top limb.
void fraction_from_binary(uint32_t* f, uint64_t m, int16_t e) {
  for (uint8_t i = 0; i < FRACTION_LIMBS; ++i) f[i] = 0;
  for (int16_t j = 0; j < 53; ++j) {
    int16_t bit = static_cast<int16_t>(j + FRACTION_BITS + e);
    if (((m >> j) & 1) != 0 && bit >= 0 && bit < FRACTION_BITS) {
      f[bit / 32] |= uint32_t(1) << (bit % 32);
    }
  }
}

// Multiplies the fraction by factor and returns what moved above the point.
uint32_t fraction_times(uint32_t* f, uint32_t factor) {
  uint32_t carry = 0;
  for (uint8_t i = 0; i < FRACTION_LIMBS; ++i) {
    uint64_t v = uint64_t(f[i]) * factor + carry;
    f[i] = static_cast<uint32_t>(v);
    carry = static_cast<uint32_t>(v >> 32);
  }
  return carry;
}

bool fraction_is_zero(const uint32_t* f) {
  for (uint8_t i = 0; i < FRACTION_LIMBS; ++i) {
    if (f[i] != 0) return false;
  }
  return true;
}

void format_double(Output& o, const Spec& s, double value) {
  uint64_t bits = __builtin_bit_cast(uint64_t, value);
  bool negative = (bits >> 63) != 0;
  uint16_t biased = static_cast<uint16_t>((bits >> 52) & DOUBLE_EXPONENT_MAX);
  uint64_t m = bits & (DOUBLE_HIDDEN_BIT - 1);
  char lead[2] = {negative ? '-' : s.plus ? '+' : s.space ? ' ' : '\0', '\0'};
  uint32_t lead_length = lead[0] != 0 ? 1 : 0;

  if (biased == DOUBLE_EXPONENT_MAX) {
    // glibc pads infinity and NaN with spaces even under the '0' flag.
    uint32_t pad = open_field(o, s, lead_length + 3, lead, false);
    put_text(o, m == 0 ? "inf" : "nan", 3);
    put_repeated(o, ' ', pad);
    return;
  }
  int16_t e = -1074;
  if (biased != 0) {
    m |= DOUBLE_HIDDEN_BIT;
    e = static_cast<int16_t>(biased - DOUBLE_EXPONENT_BIAS);
  }

  Decimal whole;
  decimal_from_binary(whole, m, e);
  uint32_t f[FRACTION_LIMBS];
  uint32_t precision = s.has_precision ? s.precision : 6;

  // First pass over the digits: find where rounding stops. Rounding up turns
  // the last digit that is not a 9 into its successor and the 9s after it
  // into 0s; with no such digit the carry reaches the integer part.
  fraction_from_binary(f, m, e);
  int32_t last_below_nine = -1;
  uint32_t last_digit = whole.limb[0];  // parity of the units when precision is 0
  for (uint32_t i = 0; i < precision; ++i) {
    last_digit = fraction_times(f, 10);
    if (last_digit != 9) last_below_nine = static_cast<int32_t>(i);
  }
  // Round half to even: above one half rounds up, exactly one half only when
  // the last digit kept is odd.
  bool round_up = fraction_times(f, 2) != 0 && (!fraction_is_zero(f) || (last_digit & 1) != 0);
  if (round_up && last_below_nine < 0) decimal_add_one(whole);

  uint32_t whole_digits = decimal_digits(whole);
  bool point = precision > 0 || s.alternate;
  uint32_t length = lead_length + (whole_digits > 0 ? whole_digits : 1) + (point ? 1 : 0) + precision;
  uint32_t pad = open_field(o, s, length, lead, true);
  if (whole_digits == 0) put(o, '0');
  put_decimal(o, whole);
  if (point) put(o, '.');

  // Second pass: the same digits, now with the rounding applied.
  fraction_from_binary(f, m, e);
  for (uint32_t i = 0; i < precision; ++i) {
    uint32_t digit = fraction_times(f, 10);
    if (round_up && static_cast<int32_t>(i) >= last_below_nine) {
      digit = static_cast<int32_t>(i) == last_below_nine ? digit + 1 : 0;
    }
    put(o, static_cast<char>('0' + digit));
  }
  put_repeated(o, ' ', pad);
}

void format_integer(Output& o, const Spec& s, uint64_t magnitude, bool negative, char conversion) {
  char lead[4] = {};
  uint8_t lead_length = 0;
  if (conversion == 'd') {
    if (negative) {
      lead[lead_length++] = '-';
    } else if (s.plus) {
      lead[lead_length++] = '+';
    } else if (s.space) {
      lead[lead_length++] = ' ';
    }
  }
  bool hex = conversion == 'x' || conversion == 'X';
  if (hex && s.alternate && magnitude != 0) {
    lead[lead_length++] = '0';
    lead[lead_length++] = conversion;
  }

  Decimal d;
  uint32_t digits = 0;
  if (hex) {
    for (uint64_t v = magnitude; v != 0; v >>= 4) ++digits;
  } else {
    decimal_from_binary(d, magnitude, 0);
    digits = decimal_digits(d);
  }
  uint32_t minimum = s.has_precision ? s.precision : 1;
  uint32_t zeros = minimum > digits ? minimum - digits : 0;
  // A precision turns off the '0' flag for integers.
  uint32_t pad = open_field(o, s, lead_length + zeros + digits, lead, !s.has_precision);
  put_repeated(o, '0', zeros);
  if (hex) {
    const char* symbols = conversion == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    for (uint32_t i = digits; i > 0; --i) put(o, symbols[(magnitude >> (4 * (i - 1))) & 0xF]);
  } else {
    put_decimal(o, d);
  }
  put_repeated(o, ' ', pad);
}

void format_text(Output& o, const Spec& s, const char* text, uint32_t length) {
  uint32_t pad = open_field(o, s, length, "", false);
  put_text(o, text, length);
  put_repeated(o, ' ', pad);
}

// Reads decimal digits; a number too large for the output length is held at
// 65535, the most a uint16_t result can report anyway.
uint32_t parse_number(const char*& p) {
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<uint32_t>(*p - '0');
    if (n > 0xFFFF) n = 0xFFFF;
  }
  return n;
}

}  // namespace

uint16_t format_v(char* out, uint16_t cap, const char* fmt, va_list args) {
  Output o = {out, cap, 0};
  const char* p = fmt;
  while (*p != 0) {
    if (*p != '%') {
      put(o, *p++);
      continue;
    }
    const char* start = p++;
    Spec s = {};
    for (;; ++p) {
      if (*p == '-') {
        s.left = true;
      } else if (*p == '0') {
        s.zero = true;
      } else if (*p == '+') {
        s.plus = true;
      } else if (*p == ' ') {
        s.space = true;
      } else if (*p == '#') {
        s.alternate = true;
      } else {
        break;
      }
    }
    s.width = parse_number(p);
    if (*p == '.') {
      ++p;
      s.has_precision = true;
      s.precision = parse_number(p);
    }
    char size = 0;
    if (*p == 'h' || *p == 'l') size = *p++;

    char conversion = *p;
    if (conversion != 0) ++p;
    if (conversion == 'd') {
      int64_t v = size == 'l'   ? va_arg(args, long)
                  : size == 'h' ? static_cast<int16_t>(va_arg(args, int))
                                : va_arg(args, int);
      uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      format_integer(o, s, magnitude, v < 0, conversion);
    } else if (conversion == 'u' || conversion == 'x' || conversion == 'X') {
      uint64_t v = size == 'l'   ? va_arg(args, unsigned long)
                   : size == 'h' ? static_cast<uint16_t>(va_arg(args, unsigned))
                                 : va_arg(args, unsigned);
      format_integer(o, s, v, false, conversion);
    } else if (conversion == 'f') {
      format_double(o, s, va_arg(args, double));
    } else if (conversion == 's') {
      const char* text = va_arg(args, const char*);
      uint32_t limit = s.has_precision ? s.precision : 0xFFFFFFFF;
      if (text == nullptr) text = limit >= 6 ? "(null)" : "";  // as glibc prints it
      uint32_t length = 0;
      while (length < limit && text[length] != 0) ++length;
      format_text(o, s, text, length);
    } else if (conversion == 'c') {
      char c = static_cast<char>(va_arg(args, int));
      format_text(o, s, &c, 1);
    } else if (conversion == '%') {
      put(o, '%');
    } else {
      // Not a conversion this formatter knows: the text stays as written.
      put_text(o, start, static_cast<uint32_t>(p - start));
    }
  }
  if (cap > 0) out[o.length < cap ? o.length : cap - 1] = 0;
  return static_cast<uint16_t>(o.length);
}

uint16_t format(char* out, uint16_t cap, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  uint16_t length = format_v(out, cap, fmt, args);
  va_end(args);
  return length;
}
