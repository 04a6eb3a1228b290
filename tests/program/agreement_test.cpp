// Only what the spans agree on: on PCs that poll slowly, stall, or lose the
// line bit for a while, and on signals at the edges of what the counter
// holds, a run prints a figure only when it lies within max(1e-4, 4 x its
// stated uncertainty) of the truth, states no uncertainty over 1000 ppm and
// no impossible value, and ends with a message and status 2 when a figure
// is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

constexpr uint64_t PS_PER_NS = 1'000;
constexpr uint64_t PS_PER_US = 1'000'000;
constexpr uint64_t PS_PER_MS = 1'000'000'000;

struct Figure {
  const char* prefix;
  double Uncertainty::*ppm;
  double sim::Truth::*truth;
};
constexpr Figure FIGURES[] = {
    {"Horizontal frequency", &Uncertainty::line_ppm, &sim::Truth::line_hz},
    {"Vertikal   frequency", &Uncertainty::frame_ppm, &sim::Truth::field_hz},
    {"Object     frequency", &Uncertainty::object_ppm, &sim::Truth::char_hz},
};

// The messages of a run, without its progress lines.
std::string messages_of(const std::string& err) {
  std::string messages;
  for (const std::string& line : lines_of(err)) {
    if (!line.empty() && line.back() == '\n') messages += line;
  }
  return messages;
}

// Runs `auto` on the configuration and holds the run to the rules above.
// Returns the run's status.
int expect_sound(const sim::Config& config, const std::string& label) {
  sim::Truth truth = sim::Machine(config).truth();
  ProgramRun run = run_program(config, {"auto"});
  SCOPED_TRACE(label + "\n" + run.output.out + "--- messages\n" + messages_of(run.output.err));
  Uncertainty u = uncertainty_of(run.output.out);
  bool missing = false;
  for (const Figure& f : FIGURES) {
    double value = value_of(run.output.out, f.prefix);
    if (std::isnan(value)) {
      missing = true;
      continue;
    }
    EXPECT_TRUE(u.found) << "a figure without its uncertainty";
    double ppm = u.*f.ppm;
    EXPECT_FALSE(std::isnan(ppm)) << f.prefix;
    EXPECT_LE(ppm, 1000.0) << f.prefix;
    EXPECT_GT(value, 0.0) << f.prefix;
    EXPECT_TRUE(within_stated(value, truth.*f.truth, ppm))
        << f.prefix << ": " << value << " against " << truth.*f.truth << ", " << ppm << " ppm";
  }
  for (const std::string& line : lines_of(run.output.out)) {
    if (line.rfind("Objects per line", 0) == 0 || line.rfind("Scan lines", 0) == 0) {
      EXPECT_EQ(line.find('-'), std::string::npos) << line;
    }
  }
  if (missing) {
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.err.find("RASTIMER: "), std::string::npos) << "a figure missing without a message";
  }
  if (run.status == 0) {
    EXPECT_FALSE(missing);
  }
  return run.status;
}

sim::Config config_of(sim::Family family, uint64_t io_ps) {
  sim::Config config = machine_config(family);
  config.io_ps = io_ps;
  return config;
}

}  // namespace

TEST(spans_agree, every_family_at_every_poll_time) {
  const sim::Family families[] = {sim::Family::mda, sim::Family::hercules, sim::Family::cga, sim::Family::ega,
                                  sim::Family::vga};
  const uint64_t polls_ns[] = {1000, 4000, 6500, 7000, 8000, 10000, 14000};
  for (sim::Family family : families) {
    for (uint64_t ns : polls_ns) {
      expect_sound(config_of(family, ns * PS_PER_NS),
                   std::string(sim::family_name(family)) + " --io-ns " + std::to_string(ns));
    }
  }
}

TEST(spans_agree, a_processor_taken_away_now_and_then) {
  const struct {
    sim::Family family;
    uint64_t stall_us, every_ms;
  } cases[] = {
      {sim::Family::cga, 300, 20},
      {sim::Family::vga, 300, 20},
      {sim::Family::cga, 2000, 50},
      {sim::Family::vga, 2000, 50},
  };
  for (const auto& c : cases) {
    sim::Config config = machine_config(c.family);
    config.stall_ps = c.stall_us * PS_PER_US;
    config.stall_every_ps = c.every_ms * PS_PER_MS;
    expect_sound(config, std::string(sim::family_name(c.family)) + " --stalls " + std::to_string(c.stall_us) +
                             "/" + std::to_string(c.every_ms));
  }
}

// A CGA whose line bit is the 6845's horizontal sync, 9 characters (5 us),
// read every 7 us: many of its pulses fall between two reads.
TEST(spans_agree, a_line_pulse_shorter_than_the_poll) {
  sim::Config config = config_of(sim::Family::cga, 7000 * PS_PER_NS);
  config.signal = "linebit=hretrace,hretrace=90-99";
  EXPECT_EQ(expect_sound(config, "cga hsync 5 us at 7 us"), 2);
  config.io_ps = 1000 * PS_PER_NS;  // a poll that sees every pulse
  EXPECT_EQ(expect_sound(config, "cga hsync 5 us at 1 us"), 0);
}

// The line bit dead for a while in each phase: at 5 s (line phase), 17 s
// (frame phase) and 40 s (object phase) of a VGA's auto run.
TEST(spans_agree, a_line_bit_dead_for_a_while_in_each_phase) {
  const uint64_t starts_ms[] = {5000, 17000, 40000};
  const uint64_t lengths_ms[] = {1, 50, 2000};
  for (uint64_t start : starts_ms) {
    for (uint64_t length : lengths_ms) {
      sim::Config config = machine_config(sim::Family::vga);
      config.faults = sim::only(&sim::Faults::line_bit_stuck, {start * PS_PER_MS, (start + length) * PS_PER_MS});
      expect_sound(config, "line bit dead " + std::to_string(length) + " ms at " + std::to_string(start) + " ms");
    }
  }
}

TEST(spans_agree, signals_at_the_edges_of_the_counter) {
  const struct {
    sim::Family family;
    const char* signal;
    int status;
  } cases[] = {
      {sim::Family::cga, "lines=1570", 0},               // 10 Hz frames
      {sim::Family::cga, "dot=2736000,lines=150", 2},    // 3 kHz lines: a span wraps the counter
      {sim::Family::vga, "vblank=180-449", 2},           // 180 lines shown: spans run through blanking
      {sim::Family::vga, "vblank=195-449", 2},
  };
  for (const auto& c : cases) {
    sim::Config config = machine_config(c.family);
    config.signal = c.signal;
    EXPECT_EQ(expect_sound(config, std::string(sim::family_name(c.family)) + " " + c.signal), c.status);
  }
}

// Custom signals drawn at random (a fixed seed) within what --signal takes.
TEST(spans_agree, a_random_sample_of_custom_signals) {
  std::mt19937 random(15);
  const sim::Family families[] = {sim::Family::hercules, sim::Family::cga, sim::Family::ega, sim::Family::vga};
  int tried = 0;
  while (tried < 16) {
    sim::Family family = families[random() % 4];
    unsigned dot = 4'000'000 + static_cast<unsigned>(random() % 36'000'000);
    unsigned chars = 8 + static_cast<unsigned>(random() % 2);
    unsigned r0 = 40 + static_cast<unsigned>(random() % 100);
    unsigned lines = 150 + static_cast<unsigned>(random() % 1000);
    sim::Config config = machine_config(family);
    config.signal = "dot=" + std::to_string(dot) + ",char=" + std::to_string(chars) + ",r0=" + std::to_string(r0) +
                    ",lines=" + std::to_string(lines);
    try {
      sim::Machine check(config);
    } catch (const std::invalid_argument&) {
      continue;
    }
    ++tried;
    expect_sound(config, std::string(sim::family_name(family)) + " " + config.signal);
  }
}

// A status bit that never changes is given up on after the same time on
// every PC: the waits count the PIT's ticks, not their passes.
TEST(edge_wait, gives_up_on_a_dead_bit_after_the_same_time_at_every_poll) {
  struct Case {
    sim::Family family;
    bool frame_stuck;  // else the card has no frame bit of its own
  };
  const Case cases[] = {{sim::Family::mda, false},    {sim::Family::hercules, true}, {sim::Family::cga, true},
                        {sim::Family::ega, true},     {sim::Family::vga, true}};
  const uint64_t polls_ns[] = {500, 1000, 4000, 7000, 10000};
  for (const Case& c : cases) {
    double first_seconds = 0;
    for (uint64_t ns : polls_ns) {
      sim::Config config = config_of(c.family, ns * PS_PER_NS);
      if (c.frame_stuck) config.faults = sim::only(&sim::Faults::frame_bit_stuck);
      ProgramRun run = run_program(config, {"auto"});
      SCOPED_TRACE(std::string(sim::family_name(c.family)) + " --io-ns " + std::to_string(ns));
      EXPECT_EQ(run.status, 2);
      double seconds = -1;
      for (const SinkWrite& write : run.output.writes) {
        if (write.bytes.find("did not change") != std::string::npos) seconds = static_cast<double>(write.at_ps) * 1e-12;
      }
      ASSERT_GT(seconds, 0) << messages_of(run.output.err);
      // Half a second of waiting, and the little before it.
      EXPECT_GT(seconds, 0.5);
      EXPECT_LT(seconds, 0.6);
      if (first_seconds == 0) first_seconds = seconds;
      EXPECT_NEAR(seconds / first_seconds, 1.0, 0.1);
    }
  }
}
