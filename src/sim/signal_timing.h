// The whole timing of a signal as a scaler or a modeline counts it: dots
// and lines, active, front porch, sync and back porch, and the sync
// polarities; and the program's "Timing:" line that states it.
#pragma once

#include <string>

#include "sim/raster.h"

namespace sim {

struct SignalTiming {
  unsigned dots, active_dots, hsync_start, hsync_end;  // dots of a line, from the first active one
  unsigned lines;                                      // of the frame: 2N + 1 when interlaced
  unsigned field_lines;                                // N
  unsigned active_lines, vsync_start, vsync_end;       // lines of a field, from the first active one
  bool hsync_negative, vsync_negative;
};

SignalTiming signal_timing(const Signal& signal);

// "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame
// 449 lines: front 12 sync 2 back 35, -hsync +vsync." with its line feed.
std::string timing_line(const SignalTiming& timing);

}  // namespace sim
