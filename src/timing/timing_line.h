// The line that states the whole timing of the mode, after the geometry:
//   Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.
// Dots are characters times the dots per character; front and back porch
// are counted from the end of the active area and to its start; every
// number is "-" where it is not known, and a polarity "-" alone.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/mode_timing.h"
#include "timing/pixel_geometry.h"

// The line for a timing; interlaced, the frame has 2 x lines + 1 and the
// porches and sync are a field's. measured_vsync stands for the vertical
// sync where the timing does not know where it starts.
void print_timing_line(const ModeTiming& timing, uint16_t measured_vsync);

// Measures the sync widths (written to standard error) and prints the
// timing line from the controller's figures where their totals are the
// ones measured; where they are not, one line on standard error says so and
// no timing line follows. Where the controller gives nothing, the line
// holds what the signal gave. False when a status bit stopped changing.
bool report_timing(AdapterKind kind, const Totals& totals, double hz_line, double hz_object);
