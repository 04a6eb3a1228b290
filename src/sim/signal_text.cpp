#include "sim/signal_text.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

[[noreturn]] void refuse(std::string_view item, std::string_view why) {
  throw std::invalid_argument("signal item '" + std::string(item) + "': " + std::string(why));
}

uint64_t number(std::string_view item, std::string_view text, uint64_t low, uint64_t high) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    refuse(item, "not a number");
  }
  if (value < low || value > high) {
    refuse(item, "out of range " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

bool flag(std::string_view item, std::string_view text, bool given) {
  if (!given || text == "1") return true;
  if (text == "0") return false;
  refuse(item, "expected 0 or 1");
}

Window window(std::string_view item, std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) refuse(item, "expected START-END");
  const std::string_view end = text.substr(dash + 1);
  Window result{static_cast<uint16_t>(number(item, text.substr(0, dash), 0, 4095)), 0};
  result.end = end == "end" ? WINDOW_TO_LINE_END : static_cast<uint16_t>(number(item, end, 1, 4096));
  if (result.end <= result.start) refuse(item, "the window is empty");
  return result;
}

Window scaled(Window window, unsigned from, unsigned to) {
  auto scale = [from, to](unsigned value) {
    return static_cast<uint16_t>((value * to + from / 2) / from);
  };
  Window result{scale(window.start), window.end};
  if (window.end != WINDOW_TO_LINE_END) result.end = scale(window.end);
  if (result.end != WINDOW_TO_LINE_END && result.end <= result.start) {
    result.end = static_cast<uint16_t>(result.start + 1);
  }
  return result;
}

struct Given {
  std::optional<Window> hblank, hretrace, vblank, vretrace;
  std::optional<std::string_view> port, linebit, line, frame;
};

void check_horizontal(const char* name, Window w, unsigned chars) {
  if (w.start >= chars) {
    throw std::invalid_argument(std::string("signal: ") + name + " starts at or after the line's end (" +
                                std::to_string(chars) + " characters)");
  }
  if (w.end != WINDOW_TO_LINE_END && w.end > chars) {
    throw std::invalid_argument(std::string("signal: ") + name + " ends after the line's end (" +
                                std::to_string(chars) + " characters)");
  }
}

void check_vertical(const char* name, Window w, unsigned lines) {
  if (w.end == WINDOW_TO_LINE_END || w.end > lines) {
    throw std::invalid_argument(std::string("signal: ") + name + " ends after the field's last line (" +
                                std::to_string(lines) + " lines)");
  }
}

}  // namespace

Signal parse_signal(std::string_view text, const Signal& base) {
  Signal signal = base;
  Given given;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    const size_t equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view value = has_value ? item.substr(equals + 1) : std::string_view();
    if (!has_value && key != "halved" && key != "interlace") refuse(item, "expected KEY=VALUE");
    if (key == "dot") {
      signal.dot_hz = static_cast<uint32_t>(number(item, value, 1000, 4'000'000'000));
    } else if (key == "halved") {
      signal.halved = flag(item, value, has_value);
    } else if (key == "char") {
      signal.dots_per_char = static_cast<uint8_t>(number(item, value, 1, 64));
    } else if (key == "r0") {
      signal.r0 = static_cast<uint8_t>(number(item, value, 0, 255));
    } else if (key == "rule") {
      if (value == "6845") signal.rule = CharRule::crtc6845;
      else if (value == "ega") signal.rule = CharRule::ega;
      else if (value == "vga") signal.rule = CharRule::vga;
      else refuse(item, "expected 6845, ega or vga");
    } else if (key == "lines") {
      signal.lines = static_cast<uint16_t>(number(item, value, 2, 4095));
    } else if (key == "interlace") {
      signal.interlaced = flag(item, value, has_value);
    } else if (key == "hblank") {
      given.hblank = window(item, value);
    } else if (key == "hretrace") {
      given.hretrace = window(item, value);
    } else if (key == "vblank") {
      given.vblank = window(item, value);
    } else if (key == "vretrace") {
      given.vretrace = window(item, value);
    } else if (key == "port") {
      if (value != "colour" && value != "color" && value != "mono") refuse(item, "expected colour or mono");
      given.port = value;
    } else if (key == "linebit") {
      if (value != "blank" && value != "hretrace") refuse(item, "expected blank or hretrace");
      given.linebit = value;
    } else if (key == "line") {
      if (value != "high" && value != "low") refuse(item, "expected high or low");
      given.line = value;
    } else if (key == "frame") {
      if (value != "high" && value != "low" && value != "none") refuse(item, "expected high, low or none");
      given.frame = value;
    } else if (key == "hsync" || key == "vsync") {
      if (value != "+" && value != "-") refuse(item, "expected + or -");
      (key == "hsync" ? signal.hsync_negative : signal.vsync_negative) = value == "-";
    } else {
      refuse(item, "unknown item");
    }
  }

  // Windows not given follow the line and the field as they change length.
  const unsigned base_chars = chars_per_line(base);
  const unsigned chars = chars_per_line(signal);
  signal.hblank = given.hblank.value_or(scaled(base.hblank, base_chars, chars));
  signal.hretrace = given.hretrace.value_or(scaled(base.hretrace, base_chars, chars));
  signal.vblank = given.vblank.value_or(scaled(base.vblank, base.lines, signal.lines));
  signal.vretrace = given.vretrace.value_or(scaled(base.vretrace, base.lines, signal.lines));
  check_horizontal("hblank", signal.hblank, chars);
  check_horizontal("hretrace", signal.hretrace, chars);
  check_vertical("vblank", signal.vblank, signal.lines);
  check_vertical("vretrace", signal.vretrace, signal.lines);

  // The port sets the bit layout; line= and frame= then adjust it.
  if (given.port) {
    const bool mono = *given.port == "mono";
    signal.status_port = mono ? STATUS_MONO : STATUS_COLOUR;
    signal.line_source = mono ? LineSource::hretrace : LineSource::blanking;
    signal.frame_mask = mono ? 0x80 : 0x08;
    signal.line_high = true;
    signal.frame_high = !mono;
  }
  if (given.linebit) signal.line_source = *given.linebit == "blank" ? LineSource::blanking : LineSource::hretrace;
  if (given.line) signal.line_high = *given.line == "high";
  if (given.frame) {
    if (*given.frame == "none") {
      signal.frame_mask = 0;
    } else {
      if (signal.frame_mask == 0) signal.frame_mask = signal.status_port == STATUS_MONO ? 0x80 : 0x08;
      signal.frame_high = *given.frame == "high";
    }
  }
  return signal;
}

}  // namespace sim
