// The "Timing:" line's text, from a timing alone:
//   Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.
// Dots are characters times the dots per character; front and back porch
// are counted from the end of the active area and to its start; every
// number is "-" where it is not known, and a polarity "-" alone.
#pragma once

#include <stdint.h>

#include "timing/timing_decode.h"

constexpr uint16_t TIMING_LINE_BYTES = 160;

// b - a, or TIMING_UNKNOWN where either is or the two are out of order.
uint16_t length_between(uint16_t a, uint16_t b);

// The line with its line feed, into line (TIMING_LINE_BYTES). Interlaced,
// the frame has 2 x lines + 1 and the porches and sync are a field's.
// measured_vsync stands for the vertical sync where the timing does not
// know where it starts.
void format_timing_line(char* line, const ModeTiming& timing, uint16_t measured_vsync);
