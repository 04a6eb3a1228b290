// The widths the signal itself shows: the vertical retrace pulse, timed
// with the PIT frame by frame, in lines; and the line bit's share of a line
// (the display-enable gap on a colour card, the horizontal sync on a
// Hercules card), from status reads that fall at moments unrelated to the
// raster, in characters. Each with its standard error.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"

// Frames timed for each width.
constexpr uint16_t WIDTH_FRAMES = 16;
// Lines read in each frame, from the top of the active area: fewer than any
// raster the line spans measure shows (196 lines at least).
constexpr uint16_t WIDTH_LINES = 128;

struct Width {
  double value;
  double sigma;  // the standard error of the value
};

// The vertical retrace in PIT ticks, or the line bit's share of a line,
// times scale: hz_line / PIT_HZ gives lines, the characters of a line
// characters. False when the status bit stopped changing (its message is
// written).
bool sync_width(AdapterKind kind, bool vertical_retrace, double scale, Width* width);
