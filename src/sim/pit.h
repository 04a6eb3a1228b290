// PIT channel 0 of the 8253/8254, derived from the clock: the count is the
// reload value less the input clock edges since it was loaded. Only what the
// program uses is modelled (mode 2, low then high byte, the counter latch);
// every other use throws Fault.
#pragma once

#include <cstdint>

namespace sim {

// The input clock is the 14.31818 MHz crystal divided by 12: exactly
// 3579545 / 3 Hz. Edges of it from time 0 up to and including t_ps.
uint64_t pit_edges_by(uint64_t t_ps);

class Pit {
 public:
  // From stopped_from_ps on, the count no longer falls (a fault; never by default).
  explicit Pit(uint64_t stopped_from_ps) : stopped_from_ps_(stopped_from_ps) {}

  void write_command(uint8_t value, uint64_t now_ps);
  void write_channel0(uint8_t value, uint64_t now_ps);
  uint8_t read_channel0();

 private:
  uint16_t count_at(uint64_t t_ps) const;

  enum class Load : uint8_t { unprogrammed, want_low, want_high, counting };
  Load load_ = Load::unprogrammed;
  uint32_t reload_ = 65536;
  uint8_t reload_low_ = 0;
  uint64_t load_tick_ = 0;  // the input clock edge at which the reload was loaded
  bool latched_ = false;
  bool low_read_ = false;
  uint16_t latch_ = 0;
  uint64_t stopped_from_ps_;
};

}  // namespace sim
