// Runs at the edges of what the phases allow: a Horizontal Total of 240 or
// more, and phases that end by their own limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/run.h"
#include "kit/text.h"
#include "timing/span_timer.h"

using namespace kit;

namespace {

// The result line of a phase repeats its last progress line.
void expect_result_repeats_last_progress(const Captured& output, const std::string& prefix) {
  std::string last_progress;
  for (const std::string& line : lines_of(output.err)) {
    if (line.rfind(prefix, 0) == 0) last_progress = line;
  }
  ASSERT_FALSE(last_progress.empty()) << prefix;
  last_progress.back() = '\n';
  EXPECT_NE(output.out.find(last_progress), std::string::npos) << prefix;
}

}  // namespace

// From 240 on the register is switched between 248 and 255, 7 characters
// apart; where it cannot be read, the fallback is timed and 0xF3 is derived
// for the restore. The horizontal windows lie within the fallback's shorter
// line, as a 6845 needs them to. An MDA has no frame bit to measure with.
TEST(measure_mode, a_horizontal_total_of_240_or_more_gives_the_true_clock_on_every_family) {
  for (sim::Family family : sim::ALL_FAMILIES) {
    if (family == sim::Family::mda) continue;
    SCOPED_TRACE(sim::family_name(family));
    sim::Config config = machine_config(family);
    config.signal = "r0=0xF3,lines=262,hblank=80-end,hretrace=85-97";
    const sim::Truth truth = sim::Machine(config).truth();
    const ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 0) << run.output.err;
    EXPECT_LT(relative_error(value_of(run.output.out, "Object     frequency"), truth.char_hz), 2e-4)
        << run.output.out;
    EXPECT_NE(run.output.out.find("Objects per line " + std::to_string(truth.chars_per_line) + ".\n"),
              std::string::npos)
        << run.output.out;
    EXPECT_EQ(run.machine->crtc_register(0x00), 0xF3);
  }
}

// Without auto stop and without a key, each phase runs to its own limit:
// 65535 line spans, frame spans up to 2^31 ticks, 65535 object iterations.
// A CGA line in frames of 196 lines shown and 4 blank, polled every 8 us
// (the latch after an edge then ends well before the next line), keeps the
// hour of simulated time this takes to some 430 million polls.
TEST(measure_mode, each_phase_ends_at_its_own_limit_without_a_key) {
  sim::Config config = machine_config(sim::Family::cga, 3);
  config.signal = "lines=200,vblank=196-200,vretrace=197-199";
  config.io_ps = 8'000'000;
  const sim::Truth truth = sim::Machine(config).truth();
  const ProgramRun run = run_program(config, {});
  EXPECT_EQ(run.status, 0) << run.output.err;

  // Estimates every 16 spans: spans 16 to 65520; object iterations 32 to 65520.
  EXPECT_EQ(count_lines_starting(run.output.err, "Horizontal frequency"), 4095);
  EXPECT_EQ(count_lines_starting(run.output.err, "Object     frequency"), 4094);
  // Spans of 1, 2, 4, 8 and then 16 frames, one estimate each, until their
  // ticks add up to 2^31.
  const double frame_ticks = PIT_HZ / truth.field_hz;
  int spans = 0;
  for (double frames = 0; frames * frame_ticks < 2147483648.0; ++spans) {
    frames += spans < 4 ? 1 << spans : 16;
  }
  EXPECT_EQ(count_lines_starting(run.output.err, "Vertikal   frequency"), spans);
  // Every span masks interrupts once: 65535 line spans, the frame spans,
  // 65535 object iterations; the spans after the last estimate are timed
  // too. Before them, the poll's pass and one frame are timed the same way.
  // This frame of 200 lines is not the BIOS table's 262: no sync widths are
  // timed after them.
  EXPECT_EQ(run.machine->interrupt_masks(), 65535u + static_cast<unsigned>(spans) + 65535u + 2u);
  for (const char* prefix : {"Horizontal", "Vertikal", "Object     frequency"}) {
    expect_result_repeats_last_progress(run.output, prefix);
  }
  EXPECT_NE(run.output.out.find("Objects per line 114.\n"), std::string::npos) << run.output.out;
  EXPECT_NE(run.output.out.find("Scan lines 200 non interlaced.\n"), std::string::npos) << run.output.out;
}
