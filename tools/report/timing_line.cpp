#include "timing_line.h"

#include <cstdlib>

#include "text.h"

namespace {

// Reads the line from left to right: fixed texts, numbers and polarities.
struct Cursor {
  const std::string& text;
  size_t at = 0;

  bool literal(const std::string& expected) {
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
  }

  // "%u" of a 16-bit value (no sign, no padding, no leading zero), or "-".
  // *ok turns false on anything else.
  std::optional<unsigned> number(bool* ok) {
    if (at < text.size() && text[at] == '-') {
      ++at;
      return std::nullopt;
    }
    size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    size_t digits = at - start;
    if (digits == 0 || digits > 5 || (digits > 1 && text[start] == '0')) {
      *ok = false;
      return std::nullopt;
    }
    unsigned long value = std::strtoul(text.substr(start, digits).c_str(), nullptr, 10);
    if (value > 0xFFFF) *ok = false;
    return static_cast<unsigned>(value);
  }

  // "-NAME", "+NAME" or "-" alone.
  std::optional<Polarity> polarity(const std::string& name, bool* ok) {
    if (literal("-" + name)) return Polarity::negative;
    if (literal("+" + name)) return Polarity::positive;
    if (!literal("-")) *ok = false;
    return std::nullopt;
  }
};

// "line 900 dots: front 45 sync 108 back 27" and its frame twin.
bool axis(Cursor& c, const std::string& name, const std::string& unit, AxisTiming* out) {
  bool ok = c.literal(name + " ");
  if (ok) out->total = c.number(&ok);
  ok = ok && c.literal(" " + unit + ": front ");
  if (ok) out->front = c.number(&ok);
  ok = ok && c.literal(" sync ");
  if (ok) out->sync = c.number(&ok);
  ok = ok && c.literal(" back ");
  if (ok) out->back = c.number(&ok);
  return ok;
}

// What is wrong with an axis whose parts cannot lie on its total: a total of
// zero, parts longer than the total, or all four known and not filling it.
std::string misfit(const AxisTiming& a, const std::string& name, const std::string& unit) {
  if (!a.total) return "";
  if (*a.total == 0) return concat("a timing line whose ", name, " has no ", unit);
  unsigned sum = 0;
  bool all = true;
  for (const std::optional<unsigned>& part : {a.active, a.front, a.sync, a.back}) {
    sum += part.value_or(0);
    all = all && part.has_value();
  }
  if (sum > *a.total || (all && sum != *a.total)) {
    return concat("a timing line whose ", name, " parts (active, front, sync, back) add up to ",
                  std::to_string(sum), " ", unit, ", not its ", std::to_string(*a.total));
  }
  return "";
}

}  // namespace

std::optional<Timing> parse_timing_line(const std::string& line, std::string* why) {
  Cursor c{line};
  Timing t;
  bool ok = c.literal("Timing: ");
  if (ok) t.line.active = c.number(&ok);
  ok = ok && c.literal("x");
  if (ok) t.frame.active = c.number(&ok);
  ok = ok && c.literal(" active, ") && axis(c, "line", "dots", &t.line) && c.literal(", ") &&
       axis(c, "frame", "lines", &t.frame) && c.literal(", ");
  if (ok) t.hsync = c.polarity("hsync", &ok);
  ok = ok && c.literal(" ");
  if (ok) t.vsync = c.polarity("vsync", &ok);
  ok = ok && c.literal(".") && c.at == line.size();
  if (!ok) return std::nullopt;
  *why = misfit(t.line, "line", "dots");
  if (why->empty()) *why = misfit(t.frame, "frame", "lines");
  return t;
}
