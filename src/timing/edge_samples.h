// The span timer's time-critical part: the edge waits on the status port and
// the counter samples latched at edges, with everything between the four
// samples of one span, so that no caller's code lies between them.
//
// One body per platform, chosen by the platform's folder on the include path
// (its edge_samples_inline.h): for the simulated PC and the 386 build the C++
// of edge_samples_cpp.h, on top of pc_hw.h; for the 8086 build assembly
// written by hand (src/hw/dos86/edge_samples.asm), so that its poll and
// latch times on a 4.77 MHz 8088 are known to the clock.
//
// Every wait reads the status port afresh on each pass, looks at the PIT once
// every EDGE_WAIT_BLOCK passes and gives up once EDGE_WAIT_TICKS have passed
// without its edge: it then returns false, with interrupts still as they
// were.
#pragma once

#include <stdint.h>

// The four PIT channel 0 samples of one span, in the order taken.
struct SpanSamples {
  uint16_t t0;
  uint16_t t1;
  uint16_t t2;
  uint16_t t3;
};

// Waits for a 0 -> 1 transition of the bit (mask) at the port: a 1 already
// present does not count.
bool wait_rising(uint16_t port, uint8_t mask);
// Waits for a 1 -> 0 transition: a 0 already present does not count.
bool wait_falling(uint16_t port, uint8_t mask);

// Takes the PIT reading the waits count their time from, where no wait
// came before in the span (a wait takes one when it begins).
void start_wait_clock();

// Latches T0, T1 and T2 at the first three rising (falling) edges of the bit
// after the call, lets `between` more edges pass, and latches T3 at the edge
// after them. The latch command is the first port access after each of the
// four edges, and the path from edge to latch is the same for all four.
bool sample_rising_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples);
bool sample_falling_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples);

// The ticks the last wait took, as its looks at the PIT counted them: up to
// one block of passes short.
uint32_t wait_ticks_taken();

// The ticks that `passes` passes of a wait take on this PC, the PIT latched
// before and after; nothing ends the passes early.
uint16_t time_poll_passes(uint16_t port, uint16_t passes);

// The platform's body, when it is C++ (from the platform's folder on the
// include path, as pc_hw_inline.h).
#include "edge_samples_inline.h"
