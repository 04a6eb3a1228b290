// The test-only body of the program's output sink: it keeps the bytes
// instead of writing them, each write with the simulated time it was made at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct SinkWrite {
  uint8_t handle;
  std::string bytes;
  uint64_t at_ps;  // the attached machine's clock; 0 with none attached
};

// From now on the bytes are kept; standard output is reported as a device
// or as a file, as given. Before the first start, and after a stop, the
// bytes go to the process's own file descriptors.
void sink_capture_start(bool stdout_is_device);
// Ends the capture and returns every write made since it started.
std::vector<SinkWrite> sink_capture_stop();

}  // namespace kit
