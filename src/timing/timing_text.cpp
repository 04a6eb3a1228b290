#include "timing/timing_text.h"

#include "runtime/format.h"

namespace {

[[gnu::noinline]] uint16_t in_dots(uint16_t chars, uint8_t dots) {
  return chars == TIMING_UNKNOWN || dots == 0 ? TIMING_UNKNOWN : static_cast<uint16_t>(chars * dots);
}

// "TEXT" and the number, or "TEXT-".
uint16_t put_number(char* at, uint16_t room, const char* text, uint16_t value) {
  return value == TIMING_UNKNOWN ? format(at, room, "%s-", text) : format(at, room, "%s%u", text, value);
}

uint16_t put_polarity(char* at, uint16_t room, const char* text, char sense, char axis) {
  return sense == 0 ? format(at, room, "%s-", text) : format(at, room, "%s%c%csync", text, sense, axis);
}

}  // namespace

uint16_t length_between(uint16_t a, uint16_t b) {
  return a == TIMING_UNKNOWN || b == TIMING_UNKNOWN || b < a ? TIMING_UNKNOWN : static_cast<uint16_t>(b - a);
}

void format_timing_line(char* line, const ModeTiming& t, uint16_t measured_vsync) {
  uint8_t dots = t.dots_per_char;
  uint16_t field_lines = t.lines;
  uint16_t frame_lines = t.interlaced && t.lines != TIMING_UNKNOWN ? static_cast<uint16_t>(2 * t.lines + 1) : t.lines;
  const uint16_t numbers[] = {
      in_dots(t.active_chars, dots),
      t.active_lines,
      in_dots(t.chars, dots),
      in_dots(length_between(t.active_chars, t.hsync_start), dots),
      in_dots(length_between(t.hsync_start, t.hsync_end), dots),
      in_dots(length_between(t.hsync_end, t.chars), dots),
      frame_lines,
      length_between(t.active_lines, t.vsync_start),
      t.vsync_start == TIMING_UNKNOWN ? measured_vsync : length_between(t.vsync_start, t.vsync_end),
      length_between(t.vsync_end, field_lines),
  };
  const char* const texts[] = {"Timing: ",     "x",       " active, line ", " dots: front ", " sync ",
                               " back ",       ", frame ", " lines: front ", " sync ",       " back "};
  uint16_t length = 0;
  for (uint8_t i = 0; i < 10; ++i) {
    length = static_cast<uint16_t>(length + put_number(line + length, TIMING_LINE_BYTES - length, texts[i], numbers[i]));
  }
  length = static_cast<uint16_t>(length + put_polarity(line + length, TIMING_LINE_BYTES - length, ", ", t.hsync, 'h'));
  length = static_cast<uint16_t>(length + put_polarity(line + length, TIMING_LINE_BYTES - length, " ", t.vsync, 'v'));
  format(line + length, TIMING_LINE_BYTES - length, ".\n");
}
