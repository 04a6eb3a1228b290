#include "runtime/format.h"

#include "runtime/words.h"

// Every number is converted with integer arithmetic only, so that the DOS
// build (x87, no C library) and the host give the same bytes. Only 32-bit
// division and 32x32->64-bit multiplication are used: a 64-bit division would
// need a helper routine from the compiler's library, which the DOS build lacks.
//
// A double is m * 2^e with a 53-bit integer m and -1074 <= e <= 971. Its
// integer part (below 2^1024, at most 309 digits) is built directly in base
// 10^4, 16 bits at a time; its fraction (at most 1074 bits) is a binary
// fixed-point number whose digits come out one at a time as the carry of a
// multiplication by 10. Both are exact, so rounding sees the true remainder.

namespace {

constexpr uint32_t DECIMAL_LIMB_BASE = 10000;  // four digits a limb
constexpr uint8_t DECIMAL_LIMBS = 78;           // 312 digits > 2^1024
constexpr uint8_t FRACTION_LIMBS = 68;          // 1088 bits >= 1074, 16 a limb
constexpr int16_t FRACTION_BITS = FRACTION_LIMBS * 16;

// A fraction's first digits are kept from the pass that finds the rounding;
// a longer precision computes them again.
constexpr uint8_t KEPT_DIGITS = 20;

constexpr uint16_t DOUBLE_EXPONENT_MAX = 0x7FF;  // infinity and NaN
constexpr int16_t DOUBLE_EXPONENT_BIAS = 1075;   // 1023 plus the 52 stored bits
constexpr uint64_t DOUBLE_HIDDEN_BIT = uint64_t(1) << 52;

// The flags of a conversion, one bit each, in the order of FLAG_CHARACTERS.
constexpr const char* FLAG_CHARACTERS = "-0+ #";
constexpr uint8_t FLAG_LEFT = 1;
constexpr uint8_t FLAG_ZERO = 2;
constexpr uint8_t FLAG_PLUS = 4;
constexpr uint8_t FLAG_SPACE = 8;
constexpr uint8_t FLAG_ALTERNATE = 16;

constexpr int32_t NO_PRECISION = -1;

// Where the text goes: bytes past cap - 1 are counted but not stored.
struct Output {
  char* out;
  uint16_t cap;
  uint32_t length;
};

// How one conversion lays out its field, as written in the format text.
struct Field {
  uint8_t flags;
  uint32_t width;
  int32_t precision;  // NO_PRECISION when none is written
};

// An unsigned integer in base 10^4, lowest limb first.
struct Decimal {
  uint16_t limb[DECIMAL_LIMBS];
  uint8_t count;  // 0 for the value 0, whose limb[0] is then 0
};

void put(Output& o, char c) {
  if (o.length + 1 < o.cap) o.out[o.length] = c;
  ++o.length;
}

void put_repeated(Output& o, char c, uint32_t count) {
  for (; count > 0; --count) put(o, c);
}

// Text that fits before the terminator is copied at once (REP MOVSB on an
// 8086): through put, with its 32-bit length, each byte took an 8088 some
// 550 clocks, and a progress line's own text is 27 of them.
void put_text(Output& o, const char* text, uint32_t count) {
  if (o.length + count < o.cap) {
    __builtin_memcpy(o.out + o.length, text, count);
    o.length += count;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) put(o, text[i]);
}

// The sign written before a number, or 0 for none.
char sign_of(const Field& field, bool negative) {
  if (negative) return '-';
  if ((field.flags & FLAG_PLUS) != 0) return '+';
  if ((field.flags & FLAG_SPACE) != 0) return ' ';
  return 0;
}

// Writes the padding that goes before the body and the lead (sign and 0x);
// returns the spaces still owed after the body. length counts lead and body.
uint32_t open_field(Output& o, const Field& field, uint32_t length, const char* lead, bool zero_fill) {
  uint32_t pad = field.width > length ? field.width - length : 0;
  uint32_t after = 0;
  char fill = ' ';
  if ((field.flags & FLAG_LEFT) != 0) {
    after = pad;
    pad = 0;
  } else if ((field.flags & FLAG_ZERO) != 0 && zero_fill) {
    fill = '0';
  }
  if (fill == ' ') put_repeated(o, ' ', pad);
  for (; *lead != 0; ++lead) put(o, *lead);
  if (fill == '0') put_repeated(o, '0', pad);
  return after;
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
  if (e < 0) m = e > -64 ? m >> -e : 0;
  if (e <= 0 && m < DECIMAL_LIMB_BASE) {
    // One limb (a rate's whole part), without the 64-bit shifts below,
    // each a helper routine's loop in the 8086 build.
    d.limb[0] = static_cast<uint16_t>(m);
    d.count = m != 0 ? 1 : 0;
    return;
  }
  for (uint8_t i = 0; i < 4; ++i, m <<= 16) decimal_shift_add(d, 16, uint32_t(m >> 48));
  for (; e > 0; e = static_cast<int16_t>(e - 16)) {
    decimal_shift_add(d, e < 16 ? static_cast<uint8_t>(e) : 16, 0);
  }
}

// The number of digits, counting the single 0 of the value 0.
uint32_t decimal_digits(const Decimal& d) {
  uint32_t n = 1;
  if (d.count > 1) n += 4u * (d.count - 1u);
  for (uint16_t top = d.limb[d.count > 0 ? d.count - 1 : 0]; top >= 10; top = static_cast<uint16_t>(top / 10)) ++n;
  return n;
}

// Writes the lowest `digits` digits of d, most significant first.
// digits is at most 312 (DECIMAL_LIMBS): 16-bit counts, and the digits
// written a limb's worth at a time.
void put_decimal(Output& o, const Decimal& d, uint32_t digits) {
  char text[4];
  uint16_t filled = 0;
  for (uint16_t i = static_cast<uint16_t>(digits); i > 0; --i) {
    uint16_t v = d.limb[(i - 1) / 4];
    for (uint16_t k = static_cast<uint16_t>((i - 1) % 4); k > 0; --k) v = static_cast<uint16_t>(v / 10);
    text[filled++] = static_cast<char>('0' + v % 10);
    if (filled == sizeof text) {
      put_text(o, text, filled);
      filled = 0;
    }
  }
  put_text(o, text, filled);
}

// The fraction below 1 of m * 2^e (m < 2^53), as a fixed-point number with
// its binary point above the top limb. Returns the lowest limb that holds a
// bit of it, and zeroes that limb and those above: the limbs below are never
// read, as they would stay 0 through every multiplication, which only
// carries upwards, so that a double's 53 bits take at most five limbs' work
// of the 68 instead of all of them. m goes in a 16-bit word at a time, each
// moved up into two limbs; what lands at or above the point is the integer
// part's.
uint8_t fraction_from_binary(uint16_t* f, uint64_t m, int16_t e) {
  int16_t lowest = static_cast<int16_t>(FRACTION_BITS + e);
  if (lowest >= FRACTION_BITS) return FRACTION_LIMBS;
  // e >= -1074 keeps lowest above 0: as unsigned, its limb and bit are a
  // shift and a mask, where a signed division is a helper routine's call.
  uint16_t bit = static_cast<uint16_t>(lowest);
  uint8_t low = static_cast<uint8_t>(bit / 16);
  for (uint8_t i = low; i < FRACTION_LIMBS; ++i) f[i] = 0;
  uint8_t shift = static_cast<uint8_t>(bit % 16);
  uint16_t words[4];  // m's (words.h)
  words_of(m, words);
  for (uint8_t k = 0; k < 4 && low + k < FRACTION_LIMBS; ++k) {
    uint8_t i = static_cast<uint8_t>(low + k);
    uint32_t moved = uint32_t{words[k]} << shift;
    f[i] = static_cast<uint16_t>(f[i] | moved);
    if (i + 1 < FRACTION_LIMBS) f[i + 1] = static_cast<uint16_t>(moved >> 16);
  }
  return low;
}

// Multiplies the fraction, whose limbs below `low` are 0, by factor (at
// most 0xFFFF) and returns what moved above the point. A limb's product and
// carry fit 32 bits: one MUL on an 8086 of two 16-bit words (a 32-bit factor
// made it two). One copy: inlined at its three calls it would add some 300
// bytes to the 8086 build.
[[gnu::noinline]] uint32_t fraction_times(uint16_t* f, uint8_t low, uint16_t factor) {
  uint32_t carry = 0;
  for (uint8_t i = low; i < FRACTION_LIMBS; ++i) {
    uint32_t v = uint32_t{f[i]} * factor + carry;
    f[i] = static_cast<uint16_t>(v);
    carry = v >> 16;
  }
  return carry;
}

// Digit i (counted from 1) of the first pass: kept where it fits; rounding
// up starts at the last digit that is not a 9.
[[gnu::always_inline]] inline void note_digit(char* kept, uint16_t& rounded_from, uint16_t i, uint16_t digit) {
  if (i <= KEPT_DIGITS) kept[i - 1] = static_cast<char>(digit);
  if (digit != 9) rounded_from = i;
}

void format_double(Output& o, const Field& field, double value) {
  uint64_t bits = __builtin_bit_cast(uint64_t, value);
  uint16_t top = top_word(bits);
  uint16_t biased = static_cast<uint16_t>((top >> 4) & DOUBLE_EXPONENT_MAX);
  uint64_t m = bits & (DOUBLE_HIDDEN_BIT - 1);
  char lead[2] = {sign_of(field, (top & 0x8000) != 0), 0};
  uint32_t lead_length = lead[0] != 0 ? 1 : 0;

  if (biased == DOUBLE_EXPONENT_MAX) {
    // glibc pads infinity and NaN with spaces even under the '0' flag.
    uint32_t pad = open_field(o, field, lead_length + 3, lead, false);
    put_text(o, m == 0 ? "inf" : "nan", 3);
    put_repeated(o, ' ', pad);
    return;
  }
  int16_t e = -1074;
  if (biased != 0) {
    m |= DOUBLE_HIDDEN_BIT;
    e = static_cast<int16_t>(biased - DOUBLE_EXPONENT_BIAS);
  }
  // At most 65535 (parse_number): the digit counts below are 16-bit, which
  // the 8086 build counts and compares in one register.
  uint16_t precision = field.precision == NO_PRECISION ? 6 : static_cast<uint16_t>(field.precision);

  Decimal whole;
  decimal_from_binary(whole, m, e);
  uint16_t f[FRACTION_LIMBS];

  // First pass over the digits: find where rounding stops. Rounding up turns
  // the last digit that is not a 9 into its successor and the 9s after it
  // into 0s; with no such digit the carry reaches the integer part.
  const uint8_t low = fraction_from_binary(f, m, e);
  uint16_t rounded_from = 0;         // the digit that rounding up increments, counted from 1
  uint16_t last_digit = whole.limb[0];  // the units, when no decimal is written
  char kept[KEPT_DIGITS];
  // Two digits a multiplication where two are left: a pass over the limbs
  // costs the same for 100 as for 10, and the pair splits as a word. i is
  // the digits taken, and never passes precision.
  for (uint16_t i = 0; i < precision;) {
    bool pair = precision - i > 1;
    uint16_t digits = static_cast<uint16_t>(fraction_times(f, low, pair ? 100 : 10));
    if (pair) {
      note_digit(kept, rounded_from, ++i, static_cast<uint16_t>(digits / 10));
      digits = static_cast<uint16_t>(digits % 10);
    }
    last_digit = digits;
    note_digit(kept, rounded_from, ++i, last_digit);
  }
  // Round half to even: more than one half rounds up, exactly one half only
  // when the last digit kept is odd. The half is the rest's top bit, and
  // more than one half any other bit of it.
  // A whole number has no fraction limbs (low is FRACTION_LIMBS).
  uint16_t top_limb = low < FRACTION_LIMBS ? f[FRACTION_LIMBS - 1] : 0;
  uint16_t half = static_cast<uint16_t>(top_limb >> 15);
  uint16_t rest = static_cast<uint16_t>(top_limb & 0x7FFF);
  for (uint8_t i = low; i + 1 < FRACTION_LIMBS; ++i) rest = static_cast<uint16_t>(rest | f[i]);
  bool round_up = half != 0 && (rest != 0 || (last_digit & 1) != 0);
  if (round_up && rounded_from == 0) decimal_shift_add(whole, 0, 1);

  uint32_t whole_digits = decimal_digits(whole);
  bool point = precision > 0 || (field.flags & FLAG_ALTERNATE) != 0;
  uint32_t pad = open_field(o, field, lead_length + whole_digits + point + precision, lead, true);
  put_decimal(o, whole, whole_digits);

  // Second pass: the same digits, now with the rounding applied.
  bool again = precision > KEPT_DIGITS;
  if (again) fraction_from_binary(f, m, e);
  // Written from a small buffer a run at a time, the point first: put, with
  // its 32-bit length, costs far more a byte on an 8086.
  char text[KEPT_DIGITS];
  uint16_t filled = 0;
  if (point) text[filled++] = '.';
  for (uint16_t done = 0; done < precision; ++done) {
    uint16_t i = static_cast<uint16_t>(done + 1);
    uint16_t digit = again ? static_cast<uint16_t>(fraction_times(f, low, 10)) : static_cast<uint16_t>(kept[i - 1]);
    if (round_up && i >= rounded_from) digit = i == rounded_from ? static_cast<uint16_t>(digit + 1) : 0;
    text[filled++] = static_cast<char>('0' + digit);
    if (filled == KEPT_DIGITS) {
      put_text(o, text, filled);
      filled = 0;
    }
  }
  put_text(o, text, filled);
  put_repeated(o, ' ', pad);
}

// conversion is 'd', 'u', 'x' or 'X'; magnitude is the value without its sign.
void format_integer(Output& o, const Field& field, unsigned long magnitude, bool negative, char conversion) {
  char lead[3] = {};
  bool hex = conversion == 'x' || conversion == 'X';
  if (conversion == 'd') lead[0] = sign_of(field, negative);
  if (hex && (field.flags & FLAG_ALTERNATE) != 0 && magnitude != 0) {
    lead[0] = '0';
    lead[1] = conversion;
  }
  uint32_t lead_length = lead[0] == 0 ? 0 : lead[1] == 0 ? 1 : 2;

  Decimal d;
  decimal_from_binary(d, magnitude, 0);
  uint32_t digits = 0;  // the value 0 has none: the precision supplies its 0
  if (hex) {
    for (unsigned long v = magnitude; v != 0; v >>= 4) ++digits;
  } else if (magnitude != 0) {
    digits = decimal_digits(d);
  }
  uint32_t minimum = field.precision == NO_PRECISION ? 1 : static_cast<uint32_t>(field.precision);
  uint32_t zeros = minimum > digits ? minimum - digits : 0;
  // A precision turns off the '0' flag for integers.
  uint32_t pad = open_field(o, field, lead_length + zeros + digits, lead, field.precision == NO_PRECISION);
  put_repeated(o, '0', zeros);
  if (hex) {
    for (uint32_t i = digits; i > 0; --i) {
      uint32_t nibble = (magnitude >> (4 * (i - 1))) & 0xF;
      // 'x' - 33 + 10 is 'a', and 'X' - 33 + 10 is 'A'.
      put(o, static_cast<char>(nibble < 10 ? '0' + nibble : conversion - 33 + nibble));
    }
  } else {
    put_decimal(o, d, digits);
  }
  put_repeated(o, ' ', pad);
}

void format_text(Output& o, const Field& field, const char* text, uint32_t length) {
  uint32_t pad = open_field(o, field, length, "", false);
  put_text(o, text, length);
  put_repeated(o, ' ', pad);
}

// Reads decimal digits; a number too large for the output length is held at
// 65535, the most a uint16_t result can report anyway.
// In 16 bits, where the 8086 build multiplies 32-bit values by three MULs:
// n * 10 + digit passes 65535 exactly when n passes 6553, or is 6553 with a
// digit above 5.
uint32_t parse_number(const char*& p) {
  uint16_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    uint16_t digit = static_cast<uint16_t>(*p - '0');
    bool past = n > 6553 || (n == 6553 && digit > 5);
    n = past ? 0xFFFF : static_cast<uint16_t>(n * 10u + digit);
  }
  return n;
}

}  // namespace

uint16_t format_v(char* out, uint16_t cap, const char* fmt, va_list args) {
  Output o = {out, cap, 0};
  const char* p = fmt;
  while (*p != 0) {
    if (*p != '%') {
      // The text up to the next conversion, as one run.
      const char* end = p + 1;
      while (*end != 0 && *end != '%') ++end;
      put_text(o, p, static_cast<uint16_t>(end - p));
      p = end;
      continue;
    }
    const char* start = p++;
    Field field = {0, 0, NO_PRECISION};
    for (;; ++p) {
      uint8_t k = 0;
      while (FLAG_CHARACTERS[k] != 0 && FLAG_CHARACTERS[k] != *p) ++k;
      if (FLAG_CHARACTERS[k] == 0) break;
      field.flags = static_cast<uint8_t>(field.flags | 1 << k);
    }
    field.width = parse_number(p);
    if (*p == '.') {
      ++p;
      field.precision = static_cast<int32_t>(parse_number(p));
    }
    char size = 0;
    if (*p == 'h' || *p == 'l') size = *p++;

    char conversion = *p;
    if (conversion != 0) ++p;
    if (conversion == 'd') {
      long v = size == 'l' ? va_arg(args, long) : va_arg(args, int);
      if (size == 'h') v = static_cast<int16_t>(v);
      unsigned long magnitude = static_cast<unsigned long>(v);
      format_integer(o, field, v < 0 ? 0 - magnitude : magnitude, v < 0, conversion);
    } else if (conversion == 'u' || conversion == 'x' || conversion == 'X') {
      unsigned long v = size == 'l' ? va_arg(args, unsigned long) : va_arg(args, unsigned);
      if (size == 'h') v = static_cast<uint16_t>(v);
      format_integer(o, field, v, false, conversion);
    } else if (conversion == 'f') {
      format_double(o, field, va_arg(args, double));
    } else if (conversion == 's') {
      const char* text = va_arg(args, const char*);
      uint32_t limit = static_cast<uint32_t>(field.precision);  // no precision: no limit
      if (text == nullptr) text = limit >= 6 ? "(null)" : "";  // as glibc prints it
      uint32_t length = 0;
      while (length < limit && text[length] != 0) ++length;
      format_text(o, field, text, length);
    } else if (conversion == 'c') {
      char c = static_cast<char>(va_arg(args, int));
      format_text(o, field, &c, 1);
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
