// The edge waits and the counter samples in C++, for the simulated PC and the
// 386 build. Each pass of a wait reads the status port afresh and tests one
// bit, and nothing else happens in the loop but the bound's count: the time
// resolution of every sample is one pass.
#include "timing/edge_samples.h"

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "timing/span_timer.h"

bool wait_rising(uint16_t port, uint8_t mask) {
  uint32_t passes = EDGE_WAIT_PASSES;
  while ((port_in(port) & mask) != 0) {
    if (--passes == 0) return false;
  }
  while ((port_in(port) & mask) == 0) {
    if (--passes == 0) return false;
  }
  return true;
}

bool wait_falling(uint16_t port, uint8_t mask) {
  uint32_t passes = EDGE_WAIT_PASSES;
  while ((port_in(port) & mask) == 0) {
    if (--passes == 0) return false;
  }
  while ((port_in(port) & mask) != 0) {
    if (--passes == 0) return false;
  }
  return true;
}

namespace {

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
  if (!wait_rising(port, mask)) return false;
  *sample = latch_count();
  return true;
}

[[gnu::noinline]] bool sample_at_falling(uint16_t port, uint8_t mask, uint16_t* sample) {
  if (!wait_falling(port, mask)) return false;
  *sample = latch_count();
  return true;
}

}  // namespace

bool sample_rising_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples) {
  if (!sample_at_rising(port, mask, &samples->t0) || !sample_at_rising(port, mask, &samples->t1) ||
      !sample_at_rising(port, mask, &samples->t2)) {
    return false;
  }
  for (uint16_t edge = 0; edge < between; ++edge) {
    if (!wait_rising(port, mask)) return false;
  }
  return sample_at_rising(port, mask, &samples->t3);
}

bool sample_falling_edges(uint16_t port, uint8_t mask, uint16_t between, SpanSamples* samples) {
  if (!sample_at_falling(port, mask, &samples->t0) ||
      !sample_at_falling(port, mask, &samples->t1) ||
      !sample_at_falling(port, mask, &samples->t2)) {
    return false;
  }
  for (uint16_t edge = 0; edge < between; ++edge) {
    if (!wait_falling(port, mask)) return false;
  }
  return sample_at_falling(port, mask, &samples->t3);
}
