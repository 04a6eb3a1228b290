// Keystrokes typed at given simulated times, as the BIOS keyboard service
// hands them over: ASCII code in the low byte, scan code (set 1, US layout)
// in the high byte.
#include <stdexcept>
#include <string>

#include "sim/machine.h"

namespace sim {

namespace {

constexpr uint64_t PS_PER_S = 1'000'000'000'000;

// The keys of each row of the keyboard, unshifted and shifted, and the scan
// code of the row's first key; the codes rise by one along a row.
struct KeyRow {
  const char* plain;
  const char* shifted;
  uint8_t first_scan;
};
constexpr KeyRow KEY_ROWS[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

struct NamedKey {
  const char* name;
  uint16_t keystroke;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"esc", 0x011B}, {"enter", 0x1C0D}, {"space", 0x3920}, {"tab", 0x0F09},
    {"backspace", 0x0E08}, {"comma", 0x332C}, {"colon", 0x273A}, {"ctrl-c", KEYSTROKE_CTRL_C},
};
constexpr const char* CTRL_BREAK = "ctrl-break";

[[noreturn]] void refuse(std::string_view entry, const std::string& why) {
  throw std::invalid_argument("key '" + std::string(entry) + "': " + why);
}

uint64_t seconds_to_ps(std::string_view entry, std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) refuse(entry, "no time before the colon");
  if (fraction.size() > 12) refuse(entry, "time finer than a picosecond");
  if (whole.size() > 6) refuse(entry, "time beyond 999999 seconds");
  uint64_t ps = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') refuse(entry, "time is not a number of seconds");
    ps = ps * 10 + static_cast<uint64_t>(c - '0');
  }
  ps *= PS_PER_S;
  uint64_t scale = PS_PER_S;
  for (char c : fraction) {
    if (c < '0' || c > '9') refuse(entry, "time is not a number of seconds");
    scale /= 10;
    ps += static_cast<uint64_t>(c - '0') * scale;
  }
  return ps;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint16_t keystroke_of(std::string_view entry, std::string_view key) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c == ' ') return 0x3920;
    for (const KeyRow& row : KEY_ROWS) {
      for (const char* layer : {row.plain, row.shifted}) {
        const std::string_view keys(layer);
        const size_t at = keys.find(c);
        if (at != std::string_view::npos) {
          return static_cast<uint16_t>((row.first_scan + at) << 8 | static_cast<uint8_t>(c));
        }
      }
    }
    refuse(entry, "not a printable key");
  }
  for (const NamedKey& named : NAMED_KEYS) {
    if (key == named.name) return named.keystroke;
  }
  if (key.size() == 4) {
    unsigned word = 0;
    for (char c : key) {
      const int digit = hex_digit(c);
      if (digit < 0) refuse(entry, "expected one character, a key name or four hex digits");
      word = word << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<uint16_t>(word);
  }
  refuse(entry, "expected one character, a key name (esc, enter, space, tab, backspace, comma, colon, "
                "ctrl-c, ctrl-break) or four hex digits");
}

}  // namespace

std::vector<KeyPress> parse_key_script(std::string_view text) {
  std::vector<KeyPress> keys;
  if (text.empty()) return keys;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) refuse(entry, "expected SECONDS:KEY");
    const std::string_view key = entry.substr(colon + 1);
    const uint64_t at_ps = seconds_to_ps(entry, entry.substr(0, colon));
    const KeyPress press = key == CTRL_BREAK ? KeyPress{at_ps, KEYSTROKE_AFTER_BREAK, true}
                                             : KeyPress{at_ps, keystroke_of(entry, key)};
    if (!keys.empty() && press.at_ps < keys.back().at_ps) refuse(entry, "keystrokes must be in time order");
    keys.push_back(press);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return keys;
}

}  // namespace sim
