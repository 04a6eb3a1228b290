// PIT channel 0 against the clock: mode 2 from the nominal 3579545 / 3 Hz.
#include <gtest/gtest.h>

#include "probe.h"

namespace {

// 3 s hold exactly 3579545 ticks, so at multiples of 3 s the tick count is
// known without rounding.
constexpr uint64_t THREE_S_PS = 3 * PS_PER_S;
constexpr uint64_t TICKS_PER_THREE_S = 3'579'545;

void program(sim::Machine& m, uint8_t low, uint8_t high) {
  m.out(0x43, 0x34);
  m.out(0x40, low);
  m.out(0x40, high);
}

uint16_t latch(sim::Machine& m) {
  m.out(0x43, 0x00);
  const uint8_t low = m.in(0x40);
  return static_cast<uint16_t>(m.in(0x40) << 8 | low);
}

// A machine whose last PIT access (the high reload byte) ends exactly at
// 3 s, so the reload is loaded at tick 3579545 + 1.
sim::Machine programmed_at_three_seconds(uint8_t low = 0, uint8_t high = 0) {
  sim::Config config;
  config.io_ps = 1;
  sim::Machine m(config);
  m.advance_ps(THREE_S_PS - 3);
  program(m, low, high);
  return m;
}

// Latch at exactly `at`: the latch command is written at that instant.
uint16_t latch_at(sim::Machine& m, uint64_t at) {
  m.advance_ps(at - m.now_ps());
  return latch(m);
}

}  // namespace

TEST(pit, counts_down_from_65536_exactly_after_an_hour) {
  sim::Machine m = programmed_at_three_seconds();
  // The write of the high byte is at 3 s - 1 ps, one tick edge is at 3 s:
  // that edge loads 65536, and each later edge counts down.
  const uint64_t load_tick = TICKS_PER_THREE_S;
  const struct {
    uint64_t at_ps;
    uint64_t ticks_since_load;
  } cases[] = {
      {THREE_S_PS, 0},
      {2 * THREE_S_PS, 2 * TICKS_PER_THREE_S - load_tick},
      {1201 * THREE_S_PS, 1201 * TICKS_PER_THREE_S - load_tick},  // one hour later
      {1201 * THREE_S_PS - 1, 1201 * TICKS_PER_THREE_S - load_tick - 1},
  };
  for (const auto& c : cases) {
    const uint16_t expected = static_cast<uint16_t>((65536 - c.ticks_since_load % 65536) % 65536);
    EXPECT_EQ(latch_at(m, c.at_ps), expected) << c.at_ps;
  }
}

TEST(pit, wraps_through_zero_and_reloads_a_small_value) {
  // Reload 1000: the count runs 1000, 999, ..., 1, 1000, ...
  sim::Machine m = programmed_at_three_seconds(0xE8, 0x03);
  const uint64_t tick_ps_times_3579545 = THREE_S_PS;  // tick k is at k * 3e12 / 3579545 ps
  auto tick_time = [&](uint64_t k) {  // first ps at or after edge k
    return (k * tick_ps_times_3579545 + TICKS_PER_THREE_S - 1) / TICKS_PER_THREE_S;
  };
  const uint64_t load = TICKS_PER_THREE_S;  // the edge at exactly 3 s
  EXPECT_EQ(latch_at(m, tick_time(load)), 1000);
  EXPECT_EQ(latch_at(m, tick_time(load + 1)), 999);
  EXPECT_EQ(latch_at(m, tick_time(load + 999)), 1);
  EXPECT_EQ(latch_at(m, tick_time(load + 1000) - 1), 1);
  EXPECT_EQ(latch_at(m, tick_time(load + 1000)), 1000);
  EXPECT_EQ(latch_at(m, tick_time(load + 2'000'123)), 1000 - 2'000'123 % 1000);
}

TEST(pit, the_latch_holds_its_value_while_the_count_runs_on) {
  sim::Machine m = programmed_at_three_seconds();
  m.advance_ps(PS_PER_MS);
  m.out(0x43, 0x00);
  const uint64_t latched_at = m.now_ps() - 1;
  m.advance_ps(10 * PS_PER_MS);  // about 11932 ticks pass before the reads
  const uint8_t low = m.in(0x40);
  const uint8_t high = m.in(0x40);
  const uint64_t ticks = (latched_at * TICKS_PER_THREE_S) / THREE_S_PS - TICKS_PER_THREE_S;
  EXPECT_EQ(high << 8 | low, (65536 - ticks % 65536) % 65536);
  // The next latch sees the count 10 ms on.
  const uint16_t later = latch(m);
  EXPECT_NEAR(static_cast<double>(static_cast<uint16_t>((high << 8 | low) - later)), 11932.0, 2.0);
}

TEST(pit, a_stopped_counter_keeps_its_reload_value) {
  sim::Config config;
  config.faults.pit_stopped = sim::ALWAYS;
  sim::Machine m(config);
  program(m, 0x34, 0x12);
  EXPECT_EQ(latch(m), 0x1234);
  m.advance_ps(PS_PER_S);
  EXPECT_EQ(latch(m), 0x1234);
}

TEST(pit, every_other_use_throws) {
  const struct {
    const char* name;
    MachineSteps misuse;
  } cases[] = {
      {"latch before programming", [](sim::Machine& m) { m.out(0x43, 0x00); }},
      {"read without a latch", [](sim::Machine& m) { program(m, 0, 0); m.in(0x40); }},
      {"third read", [](sim::Machine& m) { program(m, 0, 0); latch(m); m.in(0x40); }},
      {"read before programming", [](sim::Machine& m) { m.in(0x40); }},
      {"latch twice", [](sim::Machine& m) { program(m, 0, 0); m.out(0x43, 0); m.out(0x43, 0); }},
      {"latch after one reload byte", [](sim::Machine& m) { m.out(0x43, 0x34); m.out(0x40, 0); m.out(0x43, 0); }},
      {"reprogram with a count unread", [](sim::Machine& m) { program(m, 0, 0); m.out(0x43, 0); m.out(0x43, 0x34); }},
      {"reprogram mid reload", [](sim::Machine& m) { m.out(0x43, 0x34); m.out(0x40, 0); m.out(0x43, 0x34); }},
      {"data without the command", [](sim::Machine& m) { m.out(0x40, 0); }},
      {"a third reload byte", [](sim::Machine& m) { program(m, 0, 0); m.out(0x40, 0); }},
      {"reload 1 in mode 2", [](sim::Machine& m) { program(m, 1, 0); }},
      {"mode 3 command", [](sim::Machine& m) { m.out(0x43, 0x36); }},
      {"channel 2 command", [](sim::Machine& m) { m.out(0x43, 0xB6); }},
      {"read-back command", [](sim::Machine& m) { m.out(0x43, 0xC2); }},
      {"channel 2 data", [](sim::Machine& m) { m.out(0x42, 0); }},
      {"channel 1 read", [](sim::Machine& m) { m.in(0x41); }},
      {"command port read", [](sim::Machine& m) { m.in(0x43); }},
  };
  for (const auto& c : cases) {
    sim::Machine m(sim::Config{});
    EXPECT_THROW(c.misuse(m), sim::Fault) << c.name;
  }
  // The program's own sequence passes, run after run.
  sim::Machine m(sim::Config{});
  for (int run = 0; run < 3; ++run) {
    program(m, 0, 0);
    for (int sample = 0; sample < 4; ++sample) latch(m);
  }
}
