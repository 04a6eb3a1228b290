#include "sink_capture.h"

#include <unistd.h>

#include <utility>

#include "runtime/sink.h"
#include "sim/attach.h"
#include "sim/dos_break.h"

namespace {

bool capturing = false;
bool captured_stdout_is_device = false;
std::vector<kit::SinkWrite> captured;

}  // namespace

bool sink_is_device(uint8_t handle) {
  if (capturing) return handle != HANDLE_STDOUT || captured_stdout_is_device;
  return isatty(handle) != 0;
}

void sink_write(uint8_t handle, const char* bytes, uint16_t count) {
  if (capturing) {
    const sim::Machine* machine = sim::attached();
    // The simulated DOS's Ctrl+C check (sim/dos_break.h).
    if (sim::dos_break_due(handle == HANDLE_STDERR || sink_is_device(handle))) {
      captured.push_back({HANDLE_STDERR, sim::DOS_BREAK_ECHO, machine->now_ps()});
      sim::dos_break_end();
    }
    captured.push_back({handle, std::string(bytes, count), machine != nullptr ? machine->now_ps() : 0});
    return;
  }
  while (count > 0) {
    const ssize_t written = write(handle, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count = static_cast<uint16_t>(count - written);
  }
}

namespace kit {

void sink_capture_start(bool stdout_is_device) {
  capturing = true;
  captured_stdout_is_device = stdout_is_device;
  captured.clear();
}

std::vector<SinkWrite> sink_capture_stop() {
  capturing = false;
  return std::exchange(captured, {});
}

}  // namespace kit
