// The retrace-locked span timer: PIT channel 0 latched at edges of the video
// status port, with maskable interrupts masked while a span is timed.
//
// Channel 0 runs in mode 2 with a reload value of 65536, so it counts down
// by one every tick, modulo 65536; the ticks from an earlier sample A to a
// later sample B are (A - B) modulo 65536.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"

// Line periods represented by one line span.
constexpr uint16_t LINES_PER_SPAN = 192;
// PIT input clock: 3579545 / 3 Hz (the NTSC colour burst crystal divided by 3).
constexpr double PIT_HZ = 1193181.6666666667;
// LINES_PER_SPAN x PIT_HZ = 64 x 3579545, exact in single precision: a line
// rate is (line spans) x K_LINE / (their ticks).
constexpr float K_LINE = 229090880.0f;

// Passes of one edge wait before the bit is taken for dead. One pass is a
// status read, a bit test and two branches: about 1 us on an ISA bus, rarely
// below 10 ns even in an emulator. The longest real wait, a frame at 18 Hz
// with its synchronisation, is under 0.2 s, so the bound trips after 0.3 s at
// the very fastest and after about half a minute on real hardware.
constexpr uint32_t EDGE_WAIT_PASSES = 1ul << 25;

// Each returns false when a status bit stopped changing; the message naming
// the port and the bit is then written, and interrupts are unmasked.

// The ticks of LINES_PER_SPAN line periods, counted from the end of vertical
// retrace.
bool line_span(AdapterKind kind, uint16_t* ticks);

// The ticks of n frame periods, modulo 65536.
bool frame_span(AdapterKind kind, uint16_t frames, uint16_t* ticks);

// A line rate in Hz from line spans and their ticks: the product is exact,
// the quotient formed in extended precision and rounded to double.
double line_rate(uint32_t spans, uint32_t ticks);

// The span value of four samples: (T2 - T3) - (T0 - T1), modulo 65536.
inline uint16_t span_value(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) {
  return static_cast<uint16_t>(t1 + t2 - t0 - t3);
}
