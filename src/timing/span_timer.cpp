#include "timing/span_timer.h"

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/edge_samples.h"

namespace {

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
  print_message("status port %03Xh bit %u (%s) did not change; run ended.\n",
                status_port(kind), bit, bit_name(kind, mask));
  return false;
}

}  // namespace

bool line_span(AdapterKind kind, LineSpan* span) {
  interrupts_off();
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);
  // Colour adapters raise bit 3 during retrace, Hercules cards lower bit 7:
  // either way the lines are counted from the end of vertical retrace.
  bool synced = kind == AdapterKind::colour ? wait_falling(port, frame) : wait_rising(port, frame);
  if (!synced) return signal_lost(kind, frame);

  SpanSamples t{};
  if (!sample_rising_edges(port, STATUS_LINE_BIT, LINES_PER_SPAN, &t)) {
    return signal_lost(kind, STATUS_LINE_BIT);
  }
  interrupts_on();

  span->ticks = span_value(t.t0, t.t1, t.t2, t.t3);
  span->line = static_cast<uint16_t>(t.t0 - t.t1);
  return true;
}

bool frame_span(AdapterKind kind, uint16_t frames, uint16_t* ticks) {
  interrupts_off();
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);

  SpanSamples t{};
  start_wait_clock();
  if (!sample_falling_edges(port, frame, frames, &t)) return signal_lost(kind, frame);
  interrupts_on();

  *ticks = span_value(t.t0, t.t1, t.t2, t.t3);
  return true;
}

bool frame_ticks_coarse(AdapterKind kind, uint32_t* ticks) {
  interrupts_off();
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);
  if (!wait_falling(port, frame) || !wait_falling(port, frame)) return signal_lost(kind, frame);
  *ticks = wait_ticks_taken();
  interrupts_on();
  return true;
}

namespace {

// Reads lost on a line bit that stopped changing: some 0.4 s of an ISA bus's
// reads, far more than the lines asked for take on any card.
constexpr uint32_t LINE_BIT_READS_MOST = 0x80000;

uint16_t pit_reading() {
  port_out(PIT_COMMAND, PIT_CH0_LATCH);
  uint8_t low = port_in(PIT_CHANNEL0);
  return static_cast<uint16_t>(port_in(PIT_CHANNEL0) << 8 | low);
}

// The edge that starts vertical retrace (end = false) or ends it: bit 3
// rises on a colour card, bit 7 falls on a Hercules card.
bool retrace_edge(AdapterKind kind, bool end) {
  uint16_t port = status_port(kind);
  uint8_t frame = frame_bit(kind);
  return (kind == AdapterKind::colour) != end ? wait_rising(port, frame) : wait_falling(port, frame);
}

}  // namespace

bool retrace_pulse(AdapterKind kind, uint16_t* ticks) {
  interrupts_off();
  // The same path from each edge to its latch.
  if (!retrace_edge(kind, false)) return signal_lost(kind, frame_bit(kind));
  uint16_t start = pit_reading();
  if (!retrace_edge(kind, true)) return signal_lost(kind, frame_bit(kind));
  *ticks = static_cast<uint16_t>(start - pit_reading());
  interrupts_on();
  return true;
}

bool line_bit_reads(AdapterKind kind, uint16_t lines, uint32_t* reads, uint32_t* high) {
  interrupts_off();
  uint16_t port = status_port(kind);
  // The message names the bit that stopped: the frame bit the reads start
  // from, or the line bit they count.
  if (!retrace_edge(kind, true)) return signal_lost(kind, frame_bit(kind));
  if (!wait_falling(port, STATUS_LINE_BIT)) return signal_lost(kind, STATUS_LINE_BIT);
  uint32_t count = 0;
  uint32_t set = 0;
  uint8_t last = 0;
  while (lines != 0) {
    uint8_t bit = port_in(port) & STATUS_LINE_BIT;
    ++count;
    set += bit;
    if (last > bit) --lines;  // a falling edge: one more whole line
    last = bit;
    if (count == LINE_BIT_READS_MOST) return signal_lost(kind, STATUS_LINE_BIT);
  }
  interrupts_on();
  *reads = count;
  *high = set;
  return true;
}

uint16_t poll_pass_ticks(AdapterKind kind) {
  interrupts_off();
  uint16_t ticks = time_poll_passes(status_port(kind), POLL_PASSES_TIMED);
  interrupts_on();
  return ticks;
}

// K_LINE is an integer below 2^28, so that spans x K_LINE, below 2^60, is
// exact in 64 bits: the extended product of the two, which has no bits to
// round, without unpacking, multiplying and packing them (a quarter of a
// progress update's clocks on an 8088).
constexpr uint32_t K_LINE_INTEGER = 229090880u;
static_assert(static_cast<float>(K_LINE_INTEGER) == K_LINE, "K_LINE is the integer");

double line_rate(uint32_t spans, uint32_t ticks) {
  Extended lines_by_pit_hz = ext_from_u64(uint64_t{spans} * K_LINE_INTEGER);
  return ext_to_double(ext_div(lines_by_pit_hz, ext_from_u32(ticks)));
}
