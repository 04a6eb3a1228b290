#include "run.h"

#include "sim/program_run.h"

namespace kit {

Captured collect(std::vector<SinkWrite> writes) {
  Captured captured;
  for (const SinkWrite& write : writes) {
    (write.handle == HANDLE_STDOUT ? captured.out : captured.err) += write.bytes;
  }
  captured.writes = std::move(writes);
  return captured;
}

namespace {

// Ends the capture when the run is left by a thrown Fault as well.
struct CaptureScope {
  explicit CaptureScope(bool stdout_is_device) { sink_capture_start(stdout_is_device); }
  ~CaptureScope() {
    if (!stopped) sink_capture_stop();
  }
  std::vector<SinkWrite> stop() {
    stopped = true;
    return sink_capture_stop();
  }
  bool stopped = false;
};

}  // namespace

ProgramRun run_program(const sim::Config& config, std::vector<std::string> args, bool stdout_is_device) {
  ProgramRun run{0, {}, std::make_unique<sim::Machine>(config)};
  CaptureScope capture(stdout_is_device);
  run.status = sim::run_program_on(*run.machine, std::move(args));
  run.output = collect(capture.stop());
  return run;
}

sim::Config machine_config(sim::Family family, int mode) {
  sim::Config config;
  config.family = family;
  config.mode = mode;
  return config;
}

sim::KeyPress key_at(double seconds, char ascii) {
  return {static_cast<uint64_t>(seconds * 1e12), static_cast<uint16_t>(0x3900 | ascii)};
}

}  // namespace kit
