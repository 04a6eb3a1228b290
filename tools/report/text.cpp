#include "text.h"

namespace {

// The length of the valid UTF-8 sequence at s[at] (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
size_t utf8_sequence(const std::string& s, size_t at) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned lead = byte(at);
  auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return 0;
    return continuation(at + 1) && continuation(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned second = byte(at + 1);
    if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return 0;
    return continuation(at + 1) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string printable_name(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    size_t length = utf8_sequence(name, i);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      out += formatted("\\x%02X", c);
      ++i;
    } else {
      out.append(name, i, length);
      i += length;
    }
  }
  return out;
}

std::optional<uint64_t> scaled_decimal(const std::string& text, int decimals) {
  uint64_t units = 0;
  int after_point = -1;  // no point yet
  size_t digits = 0;
  for (char c : text) {
    if (c == '.' && after_point < 0 && digits > 0) {
      after_point = 0;
      continue;
    }
    if (c < '0' || c > '9' || after_point == decimals) return std::nullopt;
    if (__builtin_mul_overflow(units, uint64_t{10}, &units) ||
        __builtin_add_overflow(units, uint64_t(c - '0'), &units)) {
      return std::nullopt;
    }
    ++digits;
    if (after_point >= 0) ++after_point;
  }
  if (digits == 0 || after_point == 0) return std::nullopt;
  for (int i = after_point < 0 ? 0 : after_point; i < decimals; ++i) {
    if (__builtin_mul_overflow(units, uint64_t{10}, &units)) return std::nullopt;
  }
  return units;
}
