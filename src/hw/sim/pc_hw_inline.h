// The simulated PC's port read, inline: while the status port's value holds,
// a poll is answered from the attached machine's cache without a call. Every
// other hardware operation is defined out of line, in pc_hw_sim.cpp.
#pragma once

#include <stdint.h>

#include "sim/status_cache.h"

uint8_t port_in_slow(uint16_t port);

inline uint8_t port_in(uint16_t port) {
  uint8_t value;
  if (sim::cached_status_read(sim::attached_status, port, &value)) return value;
  return port_in_slow(port);
}
