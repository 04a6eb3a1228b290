// Ctrl+C and Ctrl+Break typed in each phase: DOS takes the break at its
// next write to the console, the program's int 23h handler puts the CRT
// controller back as found, empties the keyboard buffer, writes out the
// results it holds, and the program ends with EXIT_BROKEN.
#include <gtest/gtest.h>

#include <string>

#include "driver/break_exit.h"
#include "driver/rastimer_main.h"
#include "kit/run.h"
#include "kit/text.h"
#include "sim/attach.h"
#include "sim/dos_break.h"

using namespace kit;

namespace {

constexpr uint64_t PS_PER_MS = 1'000'000'000;
constexpr uint64_t PS_PER_S = 1'000'000'000'000;

// When each phase starts: just after the result line of the one before.
struct PhaseStarts {
  uint64_t vertical, object;
};

PhaseStarts phase_starts(const sim::Config& config) {
  const ProgramRun run = run_program(config, {"auto"}, /*stdout_is_device=*/true);
  EXPECT_EQ(run.status, 0);
  PhaseStarts starts{0, 0};
  for (const SinkWrite& write : run.output.writes) {
    if (write.handle != HANDLE_STDOUT) continue;
    if (write.bytes.rfind("Horizontal", 0) == 0) starts.vertical = write.at_ps;
    if (write.bytes.rfind("Vertikal", 0) == 0) starts.object = write.at_ps;
  }
  return starts;
}

sim::KeyPress break_key(uint64_t at_ps, bool ctrl_break) {
  return ctrl_break ? sim::KeyPress{at_ps, sim::KEYSTROKE_AFTER_BREAK, true} : sim::KeyPress{at_ps, sim::KEYSTROKE_CTRL_C};
}

// Two latched reads of PIT channel 0 a millisecond apart differ.
bool pit_counting(sim::Machine& machine) {
  auto latched = [&] {
    machine.out(0x43, 0x00);
    const uint8_t low = machine.in(0x40);
    return static_cast<uint16_t>(machine.in(0x40) << 8 | low);
  };
  const uint16_t first = latched();
  machine.advance_ps(PS_PER_MS);
  return latched() != first;
}

}  // namespace

TEST(rastimer_break, in_every_phase_leaves_the_card_as_found_and_ends_with_status_5) {
  for (sim::Family family : {sim::Family::vga, sim::Family::cga}) {
    const sim::Config healthy = machine_config(family, 3);
    const PhaseStarts starts = phase_starts(healthy);
    const struct {
      const char* phase;
      uint64_t at_ps;
      unsigned result_lines;  // finished before the break
    } phases[] = {{"horizontal", 2 * PS_PER_S, 0},
                  {"vertical", starts.vertical + PS_PER_S / 2, 1},
                  // The register has been switched by then (every 32 spans).
                  {"object", starts.object + PS_PER_S, 2}};
    for (const auto& phase : phases) {
      for (bool ctrl_break : {false, true}) {
        for (bool stdout_is_device : {false, true}) {
          SCOPED_TRACE(std::string(sim::family_name(family)) + ", " + phase.phase + ", " +
                       (ctrl_break ? "Ctrl+Break" : "Ctrl+C") + (stdout_is_device ? ", console" : ", file"));
          sim::Config config = healthy;
          config.keys = {break_key(phase.at_ps, ctrl_break)};
          ProgramRun run = run_program(config, {"auto"}, stdout_is_device);
          EXPECT_EQ(run.status, EXIT_BROKEN);
          // DOS's "^C" on the console, and after it only the results the
          // handler writes out.
          const std::vector<SinkWrite>& writes = run.output.writes;
          size_t echo = 0;
          while (echo < writes.size() && writes[echo].bytes != "^C\r\n") ++echo;
          ASSERT_LT(echo, writes.size());
          EXPECT_EQ(writes[echo].handle, HANDLE_STDERR);
          for (size_t i = echo + 1; i < writes.size(); ++i) EXPECT_EQ(writes[i].handle, HANDLE_STDOUT);
          // At DOS's next write to the console: a progress line comes every 16 spans.
          EXPECT_LT(writes[echo].at_ps - phase.at_ps, PS_PER_S / 2);
          EXPECT_EQ(lines_of(run.output.out).size(), phase.result_lines) << run.output.out;
          sim::Machine& machine = *run.machine;
          EXPECT_EQ(machine.crtc_register(0x00), machine.bios_crtc_register(0x00));
          EXPECT_EQ(machine.crtc_register(0x11), machine.bios_crtc_register(0x11));
          EXPECT_EQ(machine.keys_buffered(), 0u);
          EXPECT_TRUE(machine.interrupts_enabled());
          EXPECT_TRUE(pit_counting(machine));
        }
      }
    }
  }
}

// Why the program hooks int 23h: DOS's own handler ends the program where it
// stands, which in the object phase leaves register 0x11's protect bit
// cleared and, while the longer line is timed, register 0x00 changed.
TEST(rastimer_break, dos_own_handler_would_leave_the_object_phase_registers_changed) {
  const sim::Config healthy = machine_config(sim::Family::vga, 3);
  const PhaseStarts starts = phase_starts(healthy);
  bool horizontal_total_changed = false;
  for (uint64_t offset_ms = 1000; offset_ms < 1400; offset_ms += 50) {
    sim::Config config = healthy;
    config.keys = {break_key(starts.object + offset_ms * PS_PER_MS, true)};
    sim::Machine machine(config);
    std::vector<std::string> args = {"RASTIMER", "auto"};
    std::vector<char*> argv = {args[0].data(), args[1].data(), nullptr};
    int status = -1;
    const Captured output = capture_output([&] {
      sim::ScopedAttach attached(machine);  // no int 23h handler: DOS's own
      try {
        status = rastimer_main(2, argv.data());
      } catch (const sim::ProgramEnded& ended) {
        status = ended.status;
      }
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.err.find("^C\r\n"), std::string::npos);
    EXPECT_EQ(machine.crtc_register(0x11), machine.bios_crtc_register(0x11) & 0x7F);
    horizontal_total_changed |= machine.crtc_register(0x00) != machine.bios_crtc_register(0x00);
  }
  EXPECT_TRUE(horizontal_total_changed);
}

// In a sweep the mode being measured stays, with the registers as the BIOS
// set them for it.
TEST(rastimer_break, in_a_sweep_ends_it_with_the_mode_being_measured) {
  sim::Config config = machine_config(sim::Family::vga, 3);
  const ProgramRun sweep = run_program(config, {"0", "2"}, /*stdout_is_device=*/true);
  uint64_t mode_1_at = 0;
  for (const SinkWrite& write : sweep.output.writes) {
    if (write.bytes == "Videomode 01\n") mode_1_at = write.at_ps;
  }
  ASSERT_NE(mode_1_at, 0u);
  config.keys = {break_key(mode_1_at + 30 * PS_PER_S, false)};  // its object phase
  ProgramRun run = run_program(config, {"0", "2"});
  EXPECT_EQ(run.status, EXIT_BROKEN);
  EXPECT_NE(run.output.out.find("Videomode 01\nHorizontal"), std::string::npos) << run.output.out;
  EXPECT_EQ(run.machine->video_mode(), 1);
  EXPECT_EQ(run.machine->crtc_register(0x00), run.machine->bios_crtc_register(0x00));
  EXPECT_EQ(run.machine->crtc_register(0x11), run.machine->bios_crtc_register(0x11));
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
}
