// Runs a piece of the program with its output captured.
#pragma once

#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/host/sink_capture.h"
#include "runtime/sink.h"

struct Captured {
  std::string out;
  std::string err;
  std::vector<SinkWrite> writes;
};

inline Captured collect(std::vector<SinkWrite> writes) {
  Captured captured;
  for (const SinkWrite& write : writes) {
    (write.handle == HANDLE_STDOUT ? captured.out : captured.err) += write.bytes;
  }
  captured.writes = std::move(writes);
  return captured;
}

template <class Body>
Captured capture_output(Body body, bool stdout_is_device = false) {
  sink_capture_start(stdout_is_device);
  console_open();
  body();
  console_flush();
  return collect(sink_capture_stop());
}
