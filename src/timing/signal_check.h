// Whether what the status port gave can be a video signal at all, and the
// messages when it cannot.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/phase_end.h"
#include "timing/span_timer.h"

// The shortest line span that can hold 192 real lines. No PC monitor shows
// lines faster than 200 kHz (the fastest multisync monitors of the PC's time
// stop near 130 kHz), and 192 lines at 200 kHz last 1145.45 ticks (0.96 ms).
// A status port whose bits change at every read gives a few hundred ticks
// on an ISA bus and a few dozen in an emulator.
constexpr uint16_t SHORTEST_LINE_SPAN = 1146;

// Lines per frame (per field when interlaced) that a raster can have. No
// monitor of the PC's time syncs to a frame of fewer than about 190 lines:
// a 15 kHz monitor runs 50 to 70 Hz frames (224 lines and more), a
// multisync one at most 160 Hz at 31 kHz and above (197). Half of that
// leaves room for odd modes. No CRT controller counts more than 4127 lines
// in a frame: a 6845 has 128 character rows of at most 32 scan lines and
// 31 adjust lines; the VGA's vertical total has 10 bits, the widest SVGA
// ones 12 (4096 lines).
constexpr uint16_t FEWEST_LINES_PER_FRAME = 100;
constexpr uint16_t MOST_LINES_PER_FRAME = 4128;

// True when the line bit of the status port changes with every read, as a
// virtual status port does that inverts its bits at each read instead of
// following a raster (QEMU's default and Cirrus VGAs, many virtual
// machines). A real line bit stays put for several reads: even at 200 kHz
// a line lasts 5 us, five ISA bus reads.
bool status_changes_every_read(AdapterKind kind);

// A line span as the line phases take it: measured when it can be 192
// lines; else the message is written (a counter that does not run, a
// status port that changes with every read, or a span too short for any
// monitor) and the run cannot go on.
PhaseEnd check_line_span(AdapterKind kind, uint16_t ticks);

// Asks the port itself: measured, or (with the message) a port that changes
// with every read. The line phases ask every 16 spans and the frame phase
// after every span, since a slow bus or a virtual machine that traps each
// read can stretch such a port's spans until they pass for lines.
PhaseEnd check_status_port(AdapterKind kind);

// Spans between the line phases' looks at the port itself.
constexpr uint16_t STATUS_CHECK_SPANS = 16;

// One line span of a line phase, count its number there, with the checks
// of what it gave and, every STATUS_CHECK_SPANS spans, of the port itself:
// measured when the span counts.
PhaseEnd checked_line_span(AdapterKind kind, uint16_t count, LineSpan* span);

// Whether hz_line / hz_frame lies within a raster's lines per frame.
bool frame_is_raster(double hz_line, double hz_frame);
