#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hw/pit.h"
#include "sim/attach.h"
#include "kit/run.h"
#include "kit/text.h"
#include "timing/span_timer.h"

using namespace kit;

namespace {

// A simulated PC with PIT channel 0 programmed as a run programs it.
struct SpanMachine {
  explicit SpanMachine(sim::Family family, sim::Faults faults = {})
      : machine(config(family, faults)), attached(machine) {
    machine.out(PIT_COMMAND, PIT_CH0_LOHI_MODE2);
    machine.out(PIT_CHANNEL0, 0);
    machine.out(PIT_CHANNEL0, 0);
  }
  static sim::Config config(sim::Family family, sim::Faults faults) {
    sim::Config c = machine_config(family);
    c.faults = faults;
    return c;
  }
  // Polls until the status bit reads the level given.
  void wait_for(uint16_t port, uint8_t mask, bool level) {
    while (((machine.in(port) & mask) != 0) != level) {
    }
  }
  double seconds_of(uint64_t ps) const { return static_cast<double>(ps) * 1e-12; }
  sim::Machine machine;
  sim::ScopedAttach attached;
};

}  // namespace

// The sync edge ends a retrace: one already under way counts, so the span
// starts with the end of this retrace, not the next one.
TEST(line_span, a_retrace_already_under_way_gives_its_own_end_as_sync_edge) {
  const struct {
    sim::Family family;
    AdapterKind kind;
    uint16_t port;
    uint8_t mask;
    bool level_in_retrace;
  } cases[] = {
      {sim::Family::vga, AdapterKind::colour, 0x3DA, 0x08, true},
      {sim::Family::cga, AdapterKind::colour, 0x3DA, 0x08, true},
      {sim::Family::hercules, AdapterKind::monochrome, 0x3BA, 0x80, false},
  };
  for (const auto& c : cases) {
    SpanMachine pc(c.family);
    double frame_s = 1 / pc.machine.truth().field_hz;
    double span_s = (LINES_PER_SPAN + 4) / pc.machine.truth().line_hz;

    pc.wait_for(c.port, c.mask, !c.level_in_retrace);
    pc.wait_for(c.port, c.mask, c.level_in_retrace);  // retrace has just begun
    uint64_t start = pc.machine.now_ps();
    LineSpan span{};
    ASSERT_TRUE(line_span(c.kind, &span));
    double elapsed = pc.seconds_of(pc.machine.now_ps() - start);
    EXPECT_LT(elapsed, frame_s) << sim::family_name(c.family);
    EXPECT_GT(elapsed, span_s) << sim::family_name(c.family);

    pc.wait_for(c.port, c.mask, c.level_in_retrace);
    pc.wait_for(c.port, c.mask, !c.level_in_retrace);  // retrace has just ended
    start = pc.machine.now_ps();
    ASSERT_TRUE(line_span(c.kind, &span));
    elapsed = pc.seconds_of(pc.machine.now_ps() - start);
    EXPECT_GT(elapsed, frame_s + span_s * 0.9) << sim::family_name(c.family);
    EXPECT_TRUE(pc.machine.interrupts_enabled());
  }
}

TEST(frame_span, counts_n_frames_modulo_65536) {
  SpanMachine pc(sim::Family::vga);
  double frame_ticks = PIT_HZ / pc.machine.truth().field_hz;
  const uint16_t spans[] = {0, 1, 4, 16};
  for (uint16_t frames : spans) {
    uint16_t ticks = 0;
    ASSERT_TRUE(frame_span(AdapterKind::colour, frames, &ticks));
    // The distance on the 65536-tick circle: 0 frames may read 65535.
    double off = std::fmod(ticks - frames * frame_ticks + 65536.0 * 20, 65536.0);
    EXPECT_LT(std::min(off, 65536.0 - off), 2.0) << frames << " frames read " << ticks;
  }
}

TEST(line_span, a_counter_that_does_not_run_gives_0) {
  SpanMachine pc(sim::Family::vga, sim::only(&sim::Faults::pit_stopped));
  LineSpan span{1, 1};
  ASSERT_TRUE(line_span(AdapterKind::colour, &span));
  EXPECT_EQ(span.ticks, 0);
  EXPECT_EQ(span.line, 0);
  uint16_t ticks = 1;
  ASSERT_TRUE(frame_span(AdapterKind::colour, 2, &ticks));
  EXPECT_EQ(ticks, 0);
}
