// The line that states the whole timing of the mode, after the geometry
// (its text: timing_text.h), from the controller's figures checked by the
// widths the signal shows.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/mode_timing.h"
#include "timing/timing_text.h"
#include "timing/pixel_geometry.h"

// The line of format_timing_line on standard output.
void print_timing_line(const ModeTiming& timing, uint16_t measured_vsync);

// Measures the sync widths and prints the timing line from the controller's figures where their totals are the
// ones measured; where they are not, one line on standard error says so and
// no timing line follows. Where the controller gives nothing, the line
// holds what the signal gave. A width that is not the controller's gives one
// line on standard error before the timing line. False when a status bit
// stopped changing.
bool report_timing(AdapterKind kind, const Totals& totals, double hz_line, double hz_object);
