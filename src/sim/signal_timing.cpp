#include "sim/signal_timing.h"

#include <cstdio>

namespace sim {

SignalTiming signal_timing(const Signal& s) {
  const unsigned chars = chars_per_line(s);
  const unsigned dots = s.dots_per_char;
  const unsigned hsync_end = s.hretrace.end == WINDOW_TO_LINE_END ? chars : s.hretrace.end;
  return {chars * dots,
          s.hblank.start * dots,
          s.hretrace.start * dots,
          hsync_end * dots,
          s.interlaced ? 2u * s.lines + 1 : s.lines,
          s.lines,
          s.vblank.start,
          s.vretrace.start,
          s.vretrace.end,
          s.hsync_negative,
          s.vsync_negative};
}

std::string timing_line(const SignalTiming& t) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Timing: %ux%u active, line %u dots: front %u sync %u back %u, frame %u lines: front %u sync %u "
                "back %u, %chsync %cvsync.\n",
                t.active_dots, t.active_lines, t.dots, t.hsync_start - t.active_dots, t.hsync_end - t.hsync_start,
                t.dots - t.hsync_end, t.lines, t.vsync_start - t.active_lines, t.vsync_end - t.vsync_start,
                t.field_lines - t.vsync_end, t.hsync_negative ? '-' : '+', t.vsync_negative ? '-' : '+');
  return text;
}

}  // namespace sim
