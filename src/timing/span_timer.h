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

// An edge wait gives up once this many ticks have passed without its edge:
// 0.5 s. The longest real wait is a frame of a raster near 18 Hz with its
// retrace, under 0.1 s; the margin covers a slow virtual machine. The time
// is the PIT's, so the bound is the same on a 4.77 MHz 8088 and a fast 486.
constexpr uint32_t EDGE_WAIT_TICKS = 596591;
// The waits read the PIT once every this many passes, so that a pass stays a
// status read, a bit test and its branch, and the pass count's branch. 512
// passes take 4 ms on a 4.77 MHz 8088, 0.5 ms on an ISA bus, and stay below
// the 65536 ticks (55 ms) at which two readings could no longer be told
// apart while a pass is under 100 us (a virtual machine trapping each read).
// A look delays the pass it falls into by three port accesses, and with it
// an edge that comes then: fewer looks, fewer such late samples.
constexpr uint16_t EDGE_WAIT_BLOCK = 512;
// What a block in which the PIT did not move counts for: a stopped PIT
// still lets a wait on a dead bit end.
constexpr uint16_t EDGE_WAIT_STILL_BLOCK_TICKS = 16;

// Status reads timed to find how long one pass of a wait takes on this PC.
constexpr uint16_t POLL_PASSES_TIMED = 256;

// Each returns false when a status bit stopped changing; the message naming
// the port and the bit is then written, and interrupts are unmasked.

// One line span: the ticks of LINES_PER_SPAN line periods, counted from the
// end of vertical retrace, and of the single line between its first two
// samples (T0 - T1), which tells how many times the counter wrapped in the
// long interval and whether the span ran through vertical blanking.
struct LineSpan {
  uint16_t ticks;
  uint16_t line;
};

bool line_span(AdapterKind kind, LineSpan* span);

// Whether the span's long interval (T2 - T3, 193 lines) wrapped the 16-bit
// counter: 193 of its single lines then come to 32768 ticks or more beyond
// what the counter read. The single line, a few ticks off at worst, puts
// 193 lines within far less than half the counter's range.
//
// The product line x 193 is compared with long_reading + 32768 in 16-bit
// words, where the 8086 build's 32-bit product is three MULs: below
// WRAP_LINE_LOW lines the product is under 32768, from WRAP_LINE_HIGH on
// above 65535 + 32768, and between them the product less 32768 lies in 0 to
// 65535, which unsigned 16-bit arithmetic gives exactly.
constexpr uint16_t WRAP_FACTOR = LINES_PER_SPAN + 1;
constexpr uint16_t WRAP_LINE_LOW = (0x8000u + WRAP_FACTOR - 1) / WRAP_FACTOR;
constexpr uint16_t WRAP_LINE_HIGH = (0x18000u + WRAP_FACTOR - 1) / WRAP_FACTOR;
inline bool span_wrapped(const LineSpan& span) {
  if (span.line < WRAP_LINE_LOW) return false;
  if (span.line >= WRAP_LINE_HIGH) return true;
  uint16_t long_reading = static_cast<uint16_t>(span.ticks + span.line);
  uint16_t excess = static_cast<uint16_t>(static_cast<uint16_t>(span.line * 1u * WRAP_FACTOR) - 0x8000u);
  return excess >= long_reading;
}

// The ticks of n frame periods, modulo 65536.
bool frame_span(AdapterKind kind, uint16_t frames, uint16_t* ticks);

// One frame in 32 bits, as a wait counts its time: short by up to one
// block of passes, far closer than the 32768 ticks that tell how many times
// a frame span's reading wrapped.
bool frame_ticks_coarse(AdapterKind kind, uint32_t* ticks);

// The ticks of one vertical retrace pulse, from the frame bit's edge that
// starts it to the one that ends it.
bool retrace_pulse(AdapterKind kind, uint16_t* ticks);

// Lines read back to back over `lines` whole lines from the top of the
// active area (the line bit's first falling edge after vertical retrace):
// *reads status reads, *high of them with the line bit set. Each read takes
// the same time, whatever the bit, so that the reads fall at moments the
// raster does not choose.
bool line_bit_reads(AdapterKind kind, uint16_t lines, uint32_t* reads, uint32_t* high);

// The ticks of POLL_PASSES_TIMED passes of an edge wait on the kind's status
// port, timed with interrupts masked.
uint16_t poll_pass_ticks(AdapterKind kind);

// A line rate in Hz from line spans and their ticks: the product is exact,
// the quotient formed in extended precision and rounded to double.
double line_rate(uint32_t spans, uint32_t ticks);

// The span value of four samples: (T2 - T3) - (T0 - T1), modulo 65536.
inline uint16_t span_value(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) {
  return static_cast<uint16_t>(t1 + t2 - t0 - t3);
}
