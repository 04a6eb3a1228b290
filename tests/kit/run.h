// The program run on a simulated PC with its output captured: what the
// tests, the accuracy tool and the benchmark use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/sink.h"
#include "sim/machine.h"
#include "sink_capture.h"

namespace kit {

struct Captured {
  std::string out;
  std::string err;
  std::vector<SinkWrite> writes;  // in order, with their times
};

Captured collect(std::vector<SinkWrite> writes);

// A piece of the program, run with its output captured as a run would.
template <class Body>
Captured capture_output(Body body, bool stdout_is_device = false) {
  sink_capture_start(stdout_is_device);
  console_open();
  body();
  console_flush();
  return collect(sink_capture_stop());
}

struct ProgramRun {
  int status;
  Captured output;
  std::unique_ptr<sim::Machine> machine;  // as the program left it
};

// RASTIMER with the arguments on a fresh machine of the configuration.
// The capture ends and the machine is detached however the run ends.
ProgramRun run_program(const sim::Config& config, std::vector<std::string> args, bool stdout_is_device = false);

sim::Config machine_config(sim::Family family, int mode = -1);

// A keystroke of a digit or letter as the BIOS gives it; the scan code does
// not matter to the program.
sim::KeyPress key_at(double seconds, char ascii);

}  // namespace kit
