// The host body of the sink writes to the process's file descriptors 1 and 2.
// Tests capture the bytes instead, with every write kept in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SinkWrite {
  uint8_t handle;
  std::string bytes;
};

// From now on the bytes are kept, not written; standard output is reported
// as a device or as a file, as given.
void sink_capture_start(bool stdout_is_device);
// Ends the capture and returns every write made since it started.
std::vector<SinkWrite> sink_capture_stop();
