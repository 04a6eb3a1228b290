#include "runtime/hex_number.h"

namespace {

// The value of a hexadecimal digit, or -1 for any other character.
int8_t hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int8_t>(c - 'A' + 10);
  return -1;
}

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Where strtol would clamp a value beyond its range (errno ERANGE), this keeps
// the low 16 bits: "8000" gives INT16_MIN and "10001" gives 1.
int16_t hex_to_i16(const char* text) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit_value(p[2]) >= 0) p += 2;
  uint16_t value = 0;
  for (int8_t digit; (digit = hex_digit_value(*p)) >= 0; ++p) {
    value = static_cast<uint16_t>(value * 16u + static_cast<uint16_t>(digit));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);  // modulo 2^16
}
