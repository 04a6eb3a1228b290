#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "hw/pit.h"
#include "kit/run.h"
#include "kit/text.h"
#include "sim/attach.h"
#include "sim/signal_text.h"
#include "timing/span_timer.h"
#include "timing/sync_widths.h"
#include "timing/timing_line.h"

using namespace kit;

namespace {

constexpr uint16_t U = TIMING_UNKNOWN;

std::string printed(const ModeTiming& timing, uint16_t measured_vsync = U) {
  return capture_output([&] { print_timing_line(timing, measured_vsync); }).out;
}

// An MDA has no vertical retrace bit, nor has a VGA in a monochrome mode.
bool has_frame_bit(const sim::Profile& p) {
  if (p.family == sim::Family::hercules) return true;
  return p.family != sim::Family::mda && sim::Machine(machine_config(p.family, p.mode)).bda_word(0x63) == 0x3D4;
}

}  // namespace

TEST(print_timing_line, every_number_and_polarity_stands_alone_as_a_dash) {
  const struct {
    ModeTiming timing;
    uint16_t measured_vsync;
    const char* line;
  } cases[] = {
      {{100, 80, 85, 97, 449, 400, 412, 414, 9, false, '-', '+'}, U,
       "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame 449 lines: front 12 sync 2 back 35, "
       "-hsync +vsync.\n"},
      // No dots per character: no horizontal figure in dots; no polarity.
      {{100, 80, 85, 97, 449, 400, 412, 414, 0, false, 0, 0}, U,
       "Timing: -x400 active, line - dots: front - sync - back -, frame 449 lines: front 12 sync 2 back 35, - -.\n"},
      // The signal alone: the frame's lines and the measured sync.
      {{U, U, U, U, 449, U, U, U, 0, false, 0, 0}, 2,
       "Timing: -x- active, line - dots: front - sync - back -, frame 449 lines: front - sync 2 back -, - -.\n"},
      // Interlaced: a frame of two fields, porches and sync of a field.
      {{57, 40, 45, 55, 262, 200, 224, 240, 8, true, '+', '+'}, U,
       "Timing: 320x200 active, line 456 dots: front 40 sync 80 back 16, frame 525 lines: front 24 sync 16 back 22, "
       "+hsync +vsync.\n"},
      // A sync that starts inside the active area or ends past the line: its
      // porches are not known.
      {{100, 80, 70, 120, 449, 400, 412, 414, 8, false, '+', '-'}, U,
       "Timing: 640x400 active, line 800 dots: front - sync 400 back -, frame 449 lines: front 12 sync 2 back 35, "
       "+hsync -vsync.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.timing, c.measured_vsync), c.line);
}

namespace {

class every_profile_timing : public testing::TestWithParam<sim::Profile> {};

std::string profile_name(const testing::TestParamInfo<sim::Profile>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_mode_%02X", sim::family_name(info.param.family), info.param.mode);
  return name;
}

}  // namespace

// The widths the signal shows, against the mode's true sync and line bit:
// the vertical retrace within a line, the line bit's share (the gap of
// display enable on a colour card, the horizontal sync on a Hercules card)
// within a character.
TEST_P(every_profile_timing, sync_widths_within_a_line_and_a_character) {
  const sim::Profile& p = GetParam();
  if (!has_frame_bit(p)) GTEST_SKIP() << "no vertical retrace bit";
  sim::Machine machine(machine_config(p.family, p.mode));
  sim::ScopedAttach attached(machine);
  machine.out(PIT_COMMAND, PIT_CH0_LOHI_MODE2);
  machine.out(PIT_CHANNEL0, 0);
  machine.out(PIT_CHANNEL0, 0);
  const AdapterKind kind = machine.bda_word(0x63) == 0x3D4 ? AdapterKind::colour : AdapterKind::monochrome;
  Width retrace{};
  Width line_bit{};
  ASSERT_TRUE(sync_width(kind, true, p.line_hz / PIT_HZ, &retrace));
  ASSERT_TRUE(sync_width(kind, false, p.chars, &line_bit));
  const sim::SignalTiming& t = p.timing;
  const double dots = p.dots_per_char;
  const double line_bit_chars_true =
      kind == AdapterKind::colour ? (t.dots - t.active_dots) / dots : (t.hsync_end - t.hsync_start) / dots;
  std::printf("| %s %02X | retrace %.3f (%.3f) lines, true %u | line bit %.3f (%.3f) characters, true %.3f |\n",
              sim::family_name(p.family), p.mode, retrace.value, retrace.sigma, t.vsync_end - t.vsync_start,
              line_bit.value, line_bit.sigma, line_bit_chars_true);
  EXPECT_NEAR(retrace.value, t.vsync_end - t.vsync_start, 1.0);
  EXPECT_NEAR(line_bit.value, line_bit_chars_true, 1.0);
  EXPECT_LT(retrace.sigma, 0.1);
  EXPECT_LT(line_bit.sigma, 0.2);
}

INSTANTIATE_TEST_SUITE_P(simulated_pc, every_profile_timing, testing::ValuesIn(sim::profiles()), profile_name);

// A signal set by hand: a VGA reads back the registers that give it, so
// its line is the signal's own; a 6845 card or an EGA only has its BIOS's
// table for the mode, whose totals then differ from the signal's.
TEST(report_timing, a_signal_set_by_hand) {
  const struct {
    sim::Family family;
    uint8_t mode;
    const char* signal;
    const char* notice;  // nullptr: none
    bool own_line;       // the signal's own timing line; else the BIOS mode's, after a notice
  } cases[] = {
      {sim::Family::vga, 3, "r0=0x63,lines=500,vblank=450-500,vretrace=460-465,hsync=+", nullptr, true},
      // The table's totals, but not its vertical sync: the widths say so, and
      // the table's line stands.
      {sim::Family::cga, 3, "vretrace=224-230",
       "RASTIMER: vertical retrace 6.00 lines, line bit 34.00 characters (1 sigma 0.00, 0.00): not what the BIOS's "
       "table values give.\n",
       false},
      {sim::Family::cga, 3, "r0=0x65",
       "RASTIMER: the BIOS's table values give 114 characters by 262 lines, not what the signal has; no timing line.\n",
       false},
      {sim::Family::ega, 3, "lines=400,vblank=350-400,vretrace=360-370",
       "RASTIMER: the BIOS's table values give 93 characters by 366 lines, not what the signal has; no timing line.\n",
       false},
      {sim::Family::hercules, 7, "r0=0x35,char=16",
       "RASTIMER: the BIOS's table values give 98 characters by 370 lines, not what the signal has; no timing line.\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    sim::Config config = machine_config(c.family, c.mode);
    config.signal = c.signal;
    ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 0) << run.output.err;
    const sim::Signal own = sim::parse_signal(c.signal, sim::find_bios_mode(c.family, c.mode)->signal);
    const std::string own_line = sim::timing_line(sim::signal_timing(own));
    const std::string table_line = sim::timing_line(sim::signal_timing(sim::find_bios_mode(c.family, c.mode)->signal));
    const bool totals_differ = c.notice != nullptr && std::string(c.notice).find("no timing line") != std::string::npos;
    if (c.notice == nullptr) {
      EXPECT_EQ(run.output.err.find('\n'), std::string::npos) << run.output.err;
    } else {
      EXPECT_NE(run.output.err.find(c.notice), std::string::npos) << run.output.err;
    }
    if (totals_differ) {
      EXPECT_EQ(run.output.out.find("Timing:"), std::string::npos) << run.output.out;
    } else {
      EXPECT_NE(run.output.out.find(c.own_line ? own_line : table_line), std::string::npos) << run.output.out;
    }
    // The sequencer's index as the BIOS left it.
    EXPECT_EQ(run.machine->sequencer_index(), 0);
  }
}

// A BIOS without the tables: the line holds what the signal gave, the
// frame's lines and its vertical sync.
TEST(report_timing, without_a_table_gives_what_the_signal_shows) {
  sim::Config config = machine_config(sim::Family::cga, 3);
  config.video_tables = false;
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 0) << run.output.err;
  EXPECT_NE(run.output.out.find("Scan lines 262 non interlaced.\nTiming: -x- active, line - dots: front - sync - back -, "
                                "frame 262 lines: front - sync 16 back -, - -.\n"),
            std::string::npos)
      << run.output.out;
}

// The frame bit stops while the sync widths are timed, after every figure
// was printed: the figures stand, no timing line follows, and the run ends
// with status 2, not as if it had gone well.
TEST(report_timing, a_frame_bit_that_stops_during_the_widths_fails_the_run) {
  sim::Config config = machine_config(sim::Family::vga, 3);
  ProgramRun clean = run_program(config, {"auto"});
  ASSERT_EQ(clean.status, 0) << clean.output.err;
  // The widths take 32 frames at the end of the run: stop the bit in them.
  const uint64_t end_ps = clean.machine->now_ps();
  config.faults = sim::only(&sim::Faults::frame_bit_stuck, sim::FaultWindow(end_ps - 100'000'000'000ULL, sim::NEVER));
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 2) << run.output.err;
  EXPECT_NE(run.output.out.find("Scan lines 449 non interlaced.\n"), std::string::npos) << run.output.out;
  EXPECT_EQ(run.output.out.find("Timing:"), std::string::npos) << run.output.out;
  EXPECT_NE(run.output.err.find("RASTIMER: status port 3DAh bit 3"), std::string::npos) << run.output.err;
}
