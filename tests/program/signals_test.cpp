#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/run.h"
#include "kit/text.h"
#include "timing/span_timer.h"

using namespace kit;

namespace {

sim::Config cga_signal(const std::string& signal) {
  sim::Config config = machine_config(sim::Family::cga, 3);
  config.signal = signal;
  return config;
}

}  // namespace

TEST(measure_mode, interlaced_fields_count_the_whole_frame) {
  sim::Config config = cga_signal("lines=262,interlace");
  sim::Truth truth = sim::Machine(config).truth();
  ASSERT_TRUE(truth.interlaced);
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 0) << run.output.err;
  EXPECT_LT(relative_error(value_of(run.output.out, "Horizontal frequency"), truth.line_hz), 2e-5);
  EXPECT_LT(relative_error(value_of(run.output.out, "Vertikal   frequency"), truth.field_hz), 2e-5);
  EXPECT_LT(relative_error(value_of(run.output.out, "Object     frequency"), truth.char_hz), 2e-4);
  EXPECT_NE(run.output.out.find("Objects per line 114.\n"), std::string::npos);
  EXPECT_NE(run.output.out.find("Scan lines 525 interlaced.\n"), std::string::npos)
      << run.output.out;
}

// Below 3495.65 Hz, 192 lines last 65536 ticks or more, and a line span comes
// back modulo 65536: the rate is reported high, not hidden.
TEST(measure_horizontal, a_line_rate_below_the_counter_range_is_reported_short) {
  sim::Config config = cga_signal("dot=2000000,char=8,r0=71,lines=262");  // 72 characters
  sim::Truth truth = sim::Machine(config).truth();
  ASSERT_LT(truth.line_hz, K_LINE / 65536.0);
  double span_ticks = std::fmod(LINES_PER_SPAN * PIT_HZ / truth.line_hz, 65536.0);
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_LT(relative_error(value_of(run.output.out, "Horizontal frequency"), K_LINE / span_ticks), 1e-3)
      << run.output.out;
}

// Below 18.21 Hz the first frame span is read short by 65536 ticks; the later
// spans are rebuilt around that short mean, pass the test, and the frequency
// of the shortened period is reported without a warning.
TEST(measure_vertical, a_frame_rate_below_the_counter_range_is_reported_short) {
  sim::Config config = cga_signal("lines=900");
  sim::Truth truth = sim::Machine(config).truth();
  ASSERT_LT(truth.field_hz, PIT_HZ / 65536);
  double frame_ticks = PIT_HZ / truth.field_hz;
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_LT(relative_error(value_of(run.output.out, "Vertikal   frequency"), PIT_HZ / (frame_ticks - 65536)),
            1e-4)
      << run.output.out;
  EXPECT_EQ(run.output.err.find("Problem reading"), std::string::npos);
  EXPECT_LT(relative_error(value_of(run.output.out, "Horizontal frequency"), truth.line_hz), 2e-5);
}

// A frame retrace that does not show for 20 ms (one and a half frames) in the
// middle of the vertical phase: that span reads a frame long, the warning is
// written (again for the next spans, rebuilt around the mean it spoiled), and
// the phase goes on to its result.
TEST(measure_vertical, a_frame_span_that_disagrees_with_the_mean_is_warned_about) {
  sim::Config config = machine_config(sim::Family::vga, 3);
  config.faults = sim::only(&sim::Faults::frame_bit_stuck, {16'000'000'000'000, 16'020'000'000'000});
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 0) << run.output.err;
  EXPECT_NE(run.output.err.find("Hz\rProblem reading vertikal frequency.\r\n"), std::string::npos);
  EXPECT_EQ(count_lines_starting(run.output.out, "Vertikal   frequency: "), 1);
  // Without the dropout, no warning.
  EXPECT_EQ(run_program(machine_config(sim::Family::vga, 3), {"auto"}).output.err.find("Problem"),
            std::string::npos);
}
