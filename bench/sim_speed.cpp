// How fast the simulated PC runs: simulated seconds per wall-clock second.
//
//   sim_speed            the span timer's polling pattern on VGA mode 3, then
//                        a whole "auto" run of the program on each family
//
// Not a test: it measures, it does not judge. The goal for a release build
// is 1000 simulated seconds per wall second or more on a VGA "auto" run.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hw/pc_hw.h"
#include "kit/run.h"
#include "sim/attach.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t STATUS = 0x3DA;
constexpr uint8_t LINE_BIT = 0x01;
constexpr uint8_t FRAME_BIT = 0x08;

uint64_t reads = 0;

uint8_t poll(uint16_t port) {
  ++reads;
  return port_in(port);
}

void wait_rising(uint8_t bit) {
  while ((poll(STATUS) & bit) != 0) {}
  while ((poll(STATUS) & bit) == 0) {}
}

void wait_falling(uint8_t bit) {
  while ((poll(STATUS) & bit) == 0) {}
  while ((poll(STATUS) & bit) != 0) {}
}

uint16_t latch() {
  port_out(0x43, 0x00);
  const uint8_t low = port_in(0x40);
  return static_cast<uint16_t>(port_in(0x40) << 8 | low);
}

// One line span as the program times it: sync on the end of retrace, four
// latched samples at rising edges of the line bit, 196 edges in all.
uint16_t line_span() {
  interrupts_off();
  wait_falling(FRAME_BIT);
  wait_rising(LINE_BIT);
  const uint16_t t0 = latch();
  wait_rising(LINE_BIT);
  const uint16_t t1 = latch();
  wait_rising(LINE_BIT);
  const uint16_t t2 = latch();
  for (int i = 0; i < 192; ++i) wait_rising(LINE_BIT);
  wait_rising(LINE_BIT);
  const uint16_t t3 = latch();
  interrupts_on();
  return static_cast<uint16_t>(t1 + t2 - t0 - t3);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void bench_polling() {
  sim::Machine machine(sim::Config{});
  sim::ScopedAttach attached(machine);
  port_out(0x43, 0x34);
  port_out(0x40, 0);
  port_out(0x40, 0);
  reads = 0;
  uint32_t ticks = 0;
  const Clock::time_point start = Clock::now();
  for (int span = 0; span < 2000; ++span) ticks += line_span();
  const double wall = seconds_since(start);
  const double simulated = static_cast<double>(machine.now_ps()) * 1e-12;
  std::printf("polling, vga 03h: %.2f s simulated in %.3f s: %.0f x real time, %.2f ns per status read "
              "(%llu reads; line rate %.3f Hz)\n",
              simulated, wall, simulated / wall, wall * 1e9 / static_cast<double>(reads),
              static_cast<unsigned long long>(reads), 2000.0 * 192 * 3579545.0 / 3.0 / ticks);
}

void bench_auto_run(sim::Family family) {
  const Clock::time_point start = Clock::now();
  const kit::ProgramRun run = kit::run_program(kit::machine_config(family), {"auto"});
  const double wall = seconds_since(start);
  const double simulated = static_cast<double>(run.machine->now_ps()) * 1e-12;
  std::printf("auto run, %-8s: %.2f s simulated in %.3f s: %.0f x real time (status %d)\n",
              sim::family_name(family), simulated, wall, simulated / wall, run.status);
}

}  // namespace

int main() {
  bench_polling();
  for (sim::Family family : {sim::Family::vga, sim::Family::ega, sim::Family::cga, sim::Family::hercules}) {
    bench_auto_run(family);
  }
  return 0;
}
