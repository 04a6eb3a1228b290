// The edge waits and the counter samples in C++, for the platforms that reach
// the ports through pc_hw.h: the simulated PC and the 386 build, whose
// edge_samples_inline.h includes this. Each pass of a wait reads the status
// port afresh and tests one bit, and nothing else happens in the loop but the
// count of passes to the next look at the PIT, which bounds the wait in time:
// the time resolution of every sample is one pass.
//
// Only span_timer.cpp includes it. The waits and sample paths are local to
// it, so that the compiler calls them with its shortest convention, and the
// two span operations are inlined into their one caller each: between the
// samples of a span runs the span timer's own code and no other call frame.
// Where the poll and the raster run from one clock (an emulator's, or the
// CGA's crystal on a PC), the offsets of the four samples need not average
// out, and every instruction between two edges moves them.
#pragma once

#include <stdint.h>

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "timing/span_timer.h"

namespace {

// The latch command is the first port access after an edge; the two reads of
// the latched count follow at once.
uint16_t latch_count() {
  port_out(PIT_COMMAND, PIT_CH0_LATCH);
  uint8_t low = port_in(PIT_CHANNEL0);
  uint8_t high = port_in(PIT_CHANNEL0);
  return static_cast<uint16_t>(high << 8 | low);
}

// The PIT reading taken last, by a sample or a wait's time check: the time a
// wait has taken is counted from it. Every wait and sample path keeps it
// less than 65536 ticks old.
uint16_t last_reading;

// The ticks the wait in progress (or the last one) still has.
uint32_t wait_left;

// Once a block of passes: the ticks since the last reading come off the
// wait's time. False once the wait has had it. Out of line, so that the pass
// stays the read, the test and two branches.
[[gnu::noinline]] bool wait_time_left() {
  uint16_t now = latch_count();
  uint16_t elapsed = static_cast<uint16_t>(last_reading - now);
  last_reading = now;
  // A PIT that stands still: 16 ticks a block, so that the wait still ends,
  // after 37287 blocks (9.5 million passes).
  if (elapsed == 0) elapsed = EDGE_WAIT_STILL_BLOCK_TICKS;
  if (elapsed >= wait_left) return false;
  wait_left -= elapsed;
  return true;
}

// The passes go in blocks with nothing in them but the read, the test and
// the count, and the PIT is looked at between two blocks.
bool rising_edge(uint16_t port, uint8_t mask) {
  wait_left = EDGE_WAIT_TICKS;
  for (;;) {
    for (uint16_t passes = EDGE_WAIT_BLOCK; passes != 0; --passes) {
      if ((port_in(port) & mask) == 0) goto low;
    }
    if (!wait_time_left()) return false;
  }
low:
  for (;;) {
    for (uint16_t passes = EDGE_WAIT_BLOCK; passes != 0; --passes) {
      if ((port_in(port) & mask) != 0) return true;
    }
    if (!wait_time_left()) return false;
  }
}

bool falling_edge(uint16_t port, uint8_t mask) {
  wait_left = EDGE_WAIT_TICKS;
  for (;;) {
    for (uint16_t passes = EDGE_WAIT_BLOCK; passes != 0; --passes) {
      if ((port_in(port) & mask) != 0) goto high;
    }
    if (!wait_time_left()) return false;
  }
high:
  for (;;) {
    for (uint16_t passes = EDGE_WAIT_BLOCK; passes != 0; --passes) {
      if ((port_in(port) & mask) == 0) return true;
    }
    if (!wait_time_left()) return false;
  }
}

// Every sample takes this one path from its edge to the latch, so that the
// delay between them is the same for all four samples and cancels in the span
// value. Kept out of line so that no caller's branches come in between.
[[gnu::noinline]] bool sample_at_rising(uint16_t port, uint8_t mask, uint16_t* sample) {
  if (!rising_edge(port, mask)) return false;
  *sample = last_reading = latch_count();
  return true;
}

[[gnu::noinline]] bool sample_at_falling(uint16_t port, uint8_t mask, uint16_t* sample) {
  if (!falling_edge(port, mask)) return false;
  *sample = last_reading = latch_count();
  return true;
}

}  // namespace

inline bool wait_rising(uint16_t port, uint8_t mask) {
  last_reading = latch_count();
  return rising_edge(port, mask);
}

inline bool wait_falling(uint16_t port, uint8_t mask) {
  last_reading = latch_count();
  return falling_edge(port, mask);
}

inline uint32_t wait_ticks_taken() { return EDGE_WAIT_TICKS - wait_left; }

// The ticks of `passes` status reads, each a pass of a wait that sees no edge.
inline uint16_t time_poll_passes(uint16_t port, uint16_t passes) {
  uint16_t start = latch_count();
  for (uint16_t left = passes; left != 0; --left) static_cast<void>(port_in(port));
  return static_cast<uint16_t>(start - latch_count());
}

inline void start_wait_clock() { last_reading = latch_count(); }

[[gnu::always_inline]] inline bool sample_rising_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples) {
  if (!sample_at_rising(port, mask, &samples->t0) || !sample_at_rising(port, mask, &samples->t1) ||
      !sample_at_rising(port, mask, &samples->t2)) {
    return false;
  }
  for (uint16_t edges = between; edges != 0; --edges) {
    if (!rising_edge(port, mask)) return false;
  }
  return sample_at_rising(port, mask, &samples->t3);
}

[[gnu::always_inline]] inline bool sample_falling_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples) {
  if (!sample_at_falling(port, mask, &samples->t0) ||
      !sample_at_falling(port, mask, &samples->t1) ||
      !sample_at_falling(port, mask, &samples->t2)) {
    return false;
  }
  for (uint16_t edges = between; edges != 0; --edges) {
    if (!falling_edge(port, mask)) return false;
  }
  return sample_at_falling(port, mask, &samples->t3);
}
