// Every hardware fault, starting at the start of every measuring phase: the
// run ends by itself with the fault's message and status 2, and leaves the
// machine as a finished run does.
#include <gtest/gtest.h>

#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

constexpr uint64_t PS_PER_MS = 1'000'000'000;
constexpr uint64_t PS_PER_S = 1'000'000'000'000;

// The simulated time at which the first line starting with the prefix was
// written to standard output (a device: each line is written at once).
uint64_t written_at(const Captured& output, const std::string& prefix) {
  for (const SinkWrite& write : output.writes) {
    if (write.handle == HANDLE_STDOUT && write.bytes.rfind(prefix, 0) == 0) return write.at_ps;
  }
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

struct PhaseStarts {
  uint64_t horizontal, vertical, object;
};

// Each phase starts just after the result line of the one before it.
PhaseStarts phase_starts(const sim::Config& config) {
  const ProgramRun run = run_program(config, {"auto"}, /*stdout_is_device=*/true);
  EXPECT_EQ(run.status, 0);
  return {PS_PER_MS, written_at(run.output, "Horizontal frequency"), written_at(run.output, "Vertikal")};
}

const std::string STUCK = " did not change; run ended.\n";
const std::string NO_EFFECT =
    "RASTIMER: the Horizontal Total register (CRTC 00h) had no effect on the line length; "
    "object frequency not measured.\n";

}  // namespace

TEST(measure_mode, every_fault_at_the_start_of_every_phase_ends_the_run_cleanly) {
  // A VGA at 157 frames a second, polled every 4 us, so that even a phase
  // that runs to its limit of 65535 spans (a PIT that stops in the object
  // phase leaves every bin empty, and the loop tests the keyboard only with
  // an estimate) takes seconds, not minutes, of wall time.
  sim::Config healthy = machine_config(sim::Family::vga, 3);
  healthy.signal = "lines=200";
  healthy.io_ps = 4'000'000;
  const PhaseStarts starts = phase_starts(healthy);
  const struct {
    const char* phase;
    uint64_t at_ps;
  } phases[] = {{"horizontal", starts.horizontal}, {"vertical", starts.vertical}, {"object", starts.object}};
  const struct {
    const char* fault;
    sim::FaultWindow sim::Faults::*window;
    std::string messages[3];  // in the horizontal, the vertical and the object phase
  } faults[] = {
      {"pit-stopped", &sim::Faults::pit_stopped,
       {"RASTIMER: PIT channel 0 does not count; run ended.\n",
        "RASTIMER: a frame span read 0 ticks; frame rate not measured; run ended.\n",
        "RASTIMER: the line spans gave no ticks; object frequency not measured.\n"}},
      // The vertical phase does not look at bit 0: the object phase meets it.
      {"line-bit-stuck", &sim::Faults::line_bit_stuck,
       {"RASTIMER: status port 3DAh bit 0 (display enable)" + STUCK,
        "RASTIMER: status port 3DAh bit 0 (display enable)" + STUCK,
        "RASTIMER: status port 3DAh bit 0 (display enable)" + STUCK}},
      {"frame-bit-stuck", &sim::Faults::frame_bit_stuck,
       {"RASTIMER: status port 3DAh bit 3 (vertical retrace)" + STUCK,
        "RASTIMER: status port 3DAh bit 3 (vertical retrace)" + STUCK,
        "RASTIMER: status port 3DAh bit 3 (vertical retrace)" + STUCK}},
      {"r0-ignored", &sim::Faults::r0_writes_ignored,
       {NO_EFFECT, NO_EFFECT, NO_EFFECT}},
  };
  for (const auto& f : faults) {
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE(std::string(f.fault) + " from the start of the " + phases[p].phase + " phase");
      sim::Config config = healthy;
      config.faults = sim::only(f.window, {phases[p].at_ps, sim::NEVER});
      // A keystroke typed while the run meets the fault must not outlive it.
      config.keys = {key_at(static_cast<double>(phases[p].at_ps) * 1e-12 + 0.1, 'x')};
      const ProgramRun run = run_program(config, {"auto"});
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.output.err.find(f.messages[p]), std::string::npos) << run.output.err;
      EXPECT_TRUE(run.machine->interrupts_enabled());
      EXPECT_EQ(run.machine->keys_buffered(), 0u);
      EXPECT_EQ(run.machine->crtc_register(0x00), run.machine->bios_crtc_register(0x00));
      // No phase outlasts its own limit: 65535 spans of two frames each
      // (178 lines of the 200 are shown) take 835 s.
      EXPECT_LT(run.machine->now_ps(), 1000 * PS_PER_S);
    }
  }
}

// A signal lost once the object phase has switched the register: the run
// still ends with register 0x00 at the mode's value.
TEST(measure_mode, a_signal_lost_with_the_register_switched_leaves_it_restored) {
  sim::Config healthy = machine_config(sim::Family::vga, 3);
  const PhaseStarts starts = phase_starts(healthy);
  // 0.6 s into the object phase: iteration 42, in the alternate bin.
  const uint64_t onset = starts.object + 600 * PS_PER_MS;
  for (auto window : {&sim::Faults::line_bit_stuck, &sim::Faults::frame_bit_stuck}) {
    sim::Config config = healthy;
    config.faults = sim::only(window, {onset, sim::NEVER});
    const ProgramRun run = run_program(config, {"auto"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.err.find(STUCK), std::string::npos) << run.output.err;
    bool switched = false;
    for (const sim::CrtcWrite& write : run.machine->crtc_writes()) switched |= write.index == 0 && write.value != 0x5F;
    EXPECT_TRUE(switched);
    EXPECT_EQ(run.machine->crtc_register(0x00), 0x5F);
    EXPECT_TRUE(run.machine->interrupts_enabled());
  }
}
