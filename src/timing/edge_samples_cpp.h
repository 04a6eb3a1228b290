// The edge waits and the counter samples in C++, for the platforms that reach
// the ports through pc_hw.h: the simulated PC and the 386 build, whose
// edge_samples_inline.h includes this. Each pass of a wait reads the status
// port afresh and tests one bit, and nothing else happens in the loop but the
// bound's count: the time resolution of every sample is one pass.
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

bool rising_edge(uint16_t port, uint8_t mask) {
  uint32_t passes = EDGE_WAIT_PASSES;
  while ((port_in(port) & mask) != 0) {
    if (--passes == 0) return false;
  }
  while ((port_in(port) & mask) == 0) {
    if (--passes == 0) return false;
  }
  return true;
}

bool falling_edge(uint16_t port, uint8_t mask) {
  uint32_t passes = EDGE_WAIT_PASSES;
  while ((port_in(port) & mask) == 0) {
    if (--passes == 0) return false;
  }
  while ((port_in(port) & mask) != 0) {
    if (--passes == 0) return false;
  }
  return true;
}

// The latch command is the first port access after an edge; the two reads of
// the latched count follow at once.
uint16_t latch_count() {
  port_out(PIT_COMMAND, PIT_CH0_LATCH);
  uint8_t low = port_in(PIT_CHANNEL0);
  uint8_t high = port_in(PIT_CHANNEL0);
  return static_cast<uint16_t>(high << 8 | low);
}

// Every sample takes this one path from its edge to the latch, so that the
// delay between them is the same for all four samples and cancels in the span
// value. Kept out of line so that no caller's branches come in between.
[[gnu::noinline]] bool sample_at_rising(uint16_t port, uint8_t mask, uint16_t* sample) {
  if (!rising_edge(port, mask)) return false;
  *sample = latch_count();
  return true;
}

[[gnu::noinline]] bool sample_at_falling(uint16_t port, uint8_t mask, uint16_t* sample) {
  if (!falling_edge(port, mask)) return false;
  *sample = latch_count();
  return true;
}

}  // namespace

inline bool wait_rising(uint16_t port, uint8_t mask) { return rising_edge(port, mask); }

inline bool wait_falling(uint16_t port, uint8_t mask) { return falling_edge(port, mask); }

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
