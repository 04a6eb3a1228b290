// Finding the picosecond at which a status bit changes, through the ports
// only. Time on a machine only runs forward, but its state is a function of
// the time and of what was written, so a fresh machine that repeats the same
// writes can be stepped to any instant: a bisection over such machines pins
// an edge to the picosecond.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "sim/machine.h"

using MachineSteps = std::function<void(sim::Machine&)>;

struct Probe {
  sim::Config config;
  MachineSteps setup = [](sim::Machine&) {};
  uint16_t port = 0x3DA;

  // The status byte read at exactly t_ps.
  uint8_t at(uint64_t t_ps) const {
    sim::Machine machine(config);
    setup(machine);
    EXPECT_LE(machine.now_ps(), t_ps) << "probe before the setup ends";
    machine.advance_ps(t_ps - machine.now_ps());
    return machine.in(port);
  }

  bool level(uint64_t t_ps, uint8_t mask) const { return (at(t_ps) & mask) != 0; }

  // The first picosecond after from_ps at which the bit reads `high`, having
  // read the other way at from_ps; searched in steps of step_ps up to
  // limit_ps, then bisected. Returns 0 when there is none.
  uint64_t edge(uint8_t mask, bool high, uint64_t from_ps, uint64_t step_ps, uint64_t limit_ps) const {
    if (level(from_ps, mask) == high) return 0;
    uint64_t low_end = from_ps;
    uint64_t high_end = 0;
    for (uint64_t t = from_ps + step_ps; t <= from_ps + limit_ps; t += step_ps) {
      if (level(t, mask) == high) {
        high_end = t;
        break;
      }
      low_end = t;
    }
    if (high_end == 0) return 0;
    while (high_end - low_end > 1) {
      const uint64_t mid = low_end + (high_end - low_end) / 2;
      (level(mid, mask) == high ? high_end : low_end) = mid;
    }
    return high_end;
  }

  // The next change of the bit to `high` after from_ps, whatever it reads then.
  uint64_t next_edge(uint8_t mask, bool high, uint64_t from_ps, uint64_t step_ps, uint64_t limit_ps) const {
    if (level(from_ps, mask) == high) {
      from_ps = edge(mask, !high, from_ps, step_ps, limit_ps);
      if (from_ps == 0) return 0;
    }
    return edge(mask, high, from_ps, step_ps, limit_ps);
  }
};

inline sim::Config config_of(sim::Family family, int mode = -1) {
  sim::Config config;
  config.family = family;
  config.mode = mode;
  return config;
}

constexpr uint64_t PS_PER_US = 1'000'000;
constexpr uint64_t PS_PER_MS = 1'000'000'000;
constexpr uint64_t PS_PER_S = 1'000'000'000'000;
