#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/run.h"
#include "kit/text.h"
#include "timing/span_timer.h"

using namespace kit;

namespace {

// The message of a run that ended: one whole line, not cut short.
std::string ending_message(const std::string& err) {
  for (const std::string& line : lines_of(err)) {
    if (line.rfind("RASTIMER: ", 0) == 0) return line;
  }
  return "";
}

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
// back modulo 65536, short enough for a line rate no monitor has: no line
// rate is printed, and the message does not blame the status port.
TEST(measure_horizontal, a_line_rate_below_the_counter_range_prints_no_rate) {
  sim::Config config = cga_signal("dot=2000000,char=8,r0=71,lines=262");  // 72 characters
  ASSERT_LT(sim::Machine(config).truth().line_hz, K_LINE / 65536.0);
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.out, "");
  std::string message = ending_message(run.output.err);
  EXPECT_EQ(message.rfind("RASTIMER: status port 3DAh: 192 lines in ", 0), 0u) << run.output.err;
  EXPECT_EQ(message.substr(message.size() - 12), " run ended.\n") << message;
  EXPECT_EQ(count_lines_starting(run.output.err, "Horizontal frequency"), 0);
}

// Frames of 65536 ticks or more, or nearly that (18.21 Hz), read short by
// the 16-bit counter: one frame timed in 32 bits first tells how often the
// first span wrapped, and every figure comes out right.
TEST(measure_vertical, a_frame_rate_at_or_below_the_counter_range_is_rebuilt) {
  const struct {
    const char* signal;
    sim::Family family;
    uint64_t io_ps;
  } cases[] = {
      {"lines=900", sim::Family::cga, 1'000'000},   // 17.4 Hz, once read as 394 Hz
      {"lines=1570", sim::Family::cga, 1'000'000},  // 10 Hz
      // A VGA's 31.47 kHz lines, 1728 and 1729 to a frame: 65519 and 65557
      // ticks, just inside and just past the counter's range.
      {"lines=1728", sim::Family::vga, 1'200'000},
      {"lines=1729", sim::Family::vga, 925'000},
      {"lines=1729", sim::Family::vga, 975'000},
  };
  for (const auto& c : cases) {
    sim::Config config = machine_config(c.family, 3);
    config.signal = c.signal;
    config.io_ps = c.io_ps;
    sim::Truth truth = sim::Machine(config).truth();
    ProgramRun run = run_program(config, {"auto"});
    SCOPED_TRACE(std::string(c.signal) + " io " + std::to_string(c.io_ps) + "\n" + run.output.out);
    EXPECT_EQ(run.status, 0);
    Uncertainty u = uncertainty_of(run.output.out);
    ASSERT_TRUE(u.found);
    EXPECT_TRUE(within_stated(value_of(run.output.out, "Horizontal frequency"), truth.line_hz, u.line_ppm));
    EXPECT_TRUE(within_stated(value_of(run.output.out, "Vertikal   frequency"), truth.field_hz, u.frame_ppm));
    EXPECT_TRUE(within_stated(value_of(run.output.out, "Object     frequency"), truth.char_hz, u.object_ppm));
    EXPECT_EQ(run.machine->crtc_register(0x00), sim::Machine(config).crtc_register(0x00));
  }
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
