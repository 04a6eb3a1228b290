// Pixel clocks chosen by keys, and the geometry of the mode: objects per
// line and scan lines per frame, told interlaced or not.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"
#include "timing/phase_end.h"

// Pixels per object for a key's character code; 0 for a key that chooses none.
uint16_t pixels_per_object_for_key(uint8_t code);

// The low 16 bits of a value truncated toward zero. Out of the 64-bit range
// (and for NaN) it gives 0, the low bits of the x87's integer indefinite.
uint16_t low16_toward_zero(Extended value);
// Add 0.5, truncate toward zero, keep the low 16 bits.
int16_t rounded16(Extended value);

// Takes every waiting keystroke and prints a pair of lines for each that
// chooses a pixel count.
void report_pixel_frequencies(double hz_object);

// The totals the geometry lines tell: characters per line (0 where the
// line is not a whole number of them), lines per frame (0 where neither a
// whole nor an interlaced frame), and whether the frame is interlaced.
struct Totals {
  uint16_t chars;
  uint16_t lines;
  bool interlaced;
};

// Each returns the total its line tells, 0 where it tells none.
uint16_t report_objects_per_line(double hz_line, double hz_object);
uint16_t report_scan_lines(double hz_line, double hz_frame, bool* interlaced);
// Objects per line, then scan lines.
Totals report_geometry(double hz_line, double hz_frame, double hz_object);

// "Uncertainty (1 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm.",
// with "-" for a phase that gave no figure.
void report_uncertainty(const Measured& line, const Measured& frame, const Measured& object);
