#include "sim/pit.h"

#include <algorithm>

#include "sim/hex.h"
#include "sim/faults.h"
#include "sim/names.h"

namespace sim {

namespace {

// A tick lasts 3 * 10^12 / 3579545 ps.
constexpr uint64_t PIT_HZ_TIMES_3 = 3'579'545;
constexpr uint64_t PS_TIMES_3 = 3'000'000'000'000;

}  // namespace

// Every 3 s hold exactly 3579545 edges; the rest of the product fits 64 bits.
uint64_t pit_edges_by(uint64_t t_ps) {
  return t_ps / PS_TIMES_3 * PIT_HZ_TIMES_3 + t_ps % PS_TIMES_3 * PIT_HZ_TIMES_3 / PS_TIMES_3;
}

uint16_t Pit::count_at(uint64_t t_ps) const {
  // A stopped counter shows the count it had when it stopped.
  const uint64_t edges = pit_edges_by(std::min(t_ps, stopped_from_ps_));
  const uint64_t ticks = edges > load_tick_ ? edges - load_tick_ : 0;
  // Mode 2 counts N, N - 1, ..., 1 and loads N again; N = 65536 reads as 0.
  return static_cast<uint16_t>(reload_ - ticks % reload_);
}

void Pit::write_command(uint8_t value, uint64_t now_ps) {
  if (value == PIT_CH0_LOHI_MODE2) {
    if (load_ == Load::want_low || load_ == Load::want_high) {
      throw Fault("PIT command 0x34 while the previous reload value is still incomplete");
    }
    if (latched_) throw Fault("PIT command 0x34 while a latched count is still unread");
    load_ = Load::want_low;
    return;
  }
  if (value == PIT_CH0_LATCH) {
    if (load_ != Load::counting) {
      throw Fault("PIT latch (0x00 to 0x43) before channel 0 was programmed with 0x34 and its reload value");
    }
    if (latched_) throw Fault("PIT latch (0x00 to 0x43) while the last latched count is still unread");
    latch_ = count_at(now_ps);
    latched_ = true;
    low_read_ = false;
    return;
  }
  throw Fault("PIT command " + hex(value, 2) + " to 0x43: only 0x34 (program channel 0) and 0x00 (latch) are used");
}

void Pit::write_channel0(uint8_t value, uint64_t now_ps) {
  if (load_ == Load::want_low) {
    reload_low_ = value;
    load_ = Load::want_high;
    return;
  }
  if (load_ == Load::want_high) {
    const uint32_t reload = static_cast<uint32_t>(value) << 8 | reload_low_;
    if (reload == 1) throw Fault("PIT reload value 1: mode 2 needs at least 2");
    reload_ = reload == 0 ? 65536 : reload;
    // The count is loaded at the next edge of the input clock and falls at each one after it.
    load_tick_ = pit_edges_by(now_ps) + 1;
    load_ = Load::counting;
    return;
  }
  throw Fault("write of " + hex(value, 2) + " to PIT port 0x40 without the command 0x34 before it");
}

uint8_t Pit::read_channel0() {
  if (!latched_) {
    throw Fault("read of PIT port 0x40 without a latch: each latch (0x00 to 0x43) gives one low and one high byte");
  }
  if (!low_read_) {
    low_read_ = true;
    return static_cast<uint8_t>(latch_);
  }
  latched_ = false;
  return static_cast<uint8_t>(latch_ >> 8);
}

}  // namespace sim
