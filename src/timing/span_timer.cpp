#include "timing/span_timer.h"

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "runtime/console.h"
#include "runtime/extended.h"

namespace {

// The edge waits. Each pass reads the status port afresh and tests one bit,
// and nothing else happens in the loop but the bound's count: the time
// resolution of every sample is one pass.

// Waits for a 0 -> 1 transition: a 1 already present does not count.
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

// Waits for a 1 -> 0 transition: a 0 already present does not count.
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

const char* bit_name(AdapterKind kind, uint8_t mask) {
  if (mask == STATUS_LINE_BIT) {
    return kind == AdapterKind::colour ? "display enable" : "horizontal retrace";
  }
  return "vertical retrace";
}

bool signal_lost(AdapterKind kind, uint8_t mask) {
  interrupts_on();
  uint8_t bit = 0;
  while ((mask >> bit) != 1) ++bit;
  print_stderr("RASTIMER: status port %03Xh bit %u (%s) did not change; run ended.\n",
               status_port(kind), bit, bit_name(kind, mask));
  return false;
}

}  // namespace

bool line_span(AdapterKind kind, uint16_t* ticks) {
  interrupts_off();
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);
  // Colour adapters raise bit 3 during retrace, Hercules cards lower bit 7:
  // either way the lines are counted from the end of vertical retrace.
  bool synced = kind == AdapterKind::colour ? wait_falling(port, frame) : wait_rising(port, frame);
  if (!synced) return signal_lost(kind, frame);

  uint16_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  if (!sample_at_rising(port, STATUS_LINE_BIT, &t0) ||
      !sample_at_rising(port, STATUS_LINE_BIT, &t1) ||
      !sample_at_rising(port, STATUS_LINE_BIT, &t2)) {
    return signal_lost(kind, STATUS_LINE_BIT);
  }
  for (uint16_t line = 0; line < LINES_PER_SPAN; ++line) {
    if (!wait_rising(port, STATUS_LINE_BIT)) return signal_lost(kind, STATUS_LINE_BIT);
  }
  if (!sample_at_rising(port, STATUS_LINE_BIT, &t3)) return signal_lost(kind, STATUS_LINE_BIT);
  interrupts_on();

  *ticks = span_value(t0, t1, t2, t3);
  return true;
}

bool frame_span(AdapterKind kind, uint16_t frames, uint16_t* ticks) {
  interrupts_off();
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);

  uint16_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  if (!sample_at_falling(port, frame, &t0) || !sample_at_falling(port, frame, &t1) ||
      !sample_at_falling(port, frame, &t2)) {
    return signal_lost(kind, frame);
  }
  for (uint16_t n = 0; n < frames; ++n) {
    if (!wait_falling(port, frame)) return signal_lost(kind, frame);
  }
  if (!sample_at_falling(port, frame, &t3)) return signal_lost(kind, frame);
  interrupts_on();

  *ticks = span_value(t0, t1, t2, t3);
  return true;
}

double line_rate(uint32_t spans, uint32_t ticks) {
  Extended lines_by_pit_hz = ext_mul(ext_from_u32(spans), ext_from_float(K_LINE));
  return ext_to_double(ext_div(lines_by_pit_hz, ext_from_u32(ticks)));
}
