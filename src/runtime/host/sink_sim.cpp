// The sink of the program on the simulated PC, for rastimer-sim: the
// simulated DOS's Ctrl+C check before each write to the console
// (sim/dos_break.h), then the process's file descriptors 1 and 2.
#include <unistd.h>

#include <cstring>

#include "runtime/sink.h"
#include "sim/dos_break.h"

bool sink_is_device(uint8_t handle) { return isatty(handle) != 0; }

namespace {

void write_all(uint8_t handle, const char* bytes, uint16_t count) {
  while (count > 0) {
    ssize_t written = write(handle, bytes, count);
    if (written <= 0) return;  // a closed stream loses the rest, as on DOS
    bytes += written;
    count = static_cast<uint16_t>(count - written);
  }
}

}  // namespace

void sink_write(uint8_t handle, const char* bytes, uint16_t count) {
  // On the simulated PC standard error is the console, wherever the host
  // sends it; standard output is when the host's is a terminal.
  if (sim::dos_break_due(handle == HANDLE_STDERR || sink_is_device(handle))) {
    write_all(HANDLE_STDERR, sim::DOS_BREAK_ECHO, static_cast<uint16_t>(std::strlen(sim::DOS_BREAK_ECHO)));
    sim::dos_break_end();
  }
  write_all(handle, bytes, count);
}
