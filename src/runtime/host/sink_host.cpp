// The host body of the sink: the process's file descriptors 1 and 2.
#include <unistd.h>

#include "runtime/sink.h"

bool sink_is_device(uint8_t handle) { return isatty(handle) != 0; }

void sink_write(uint8_t handle, const char* bytes, uint16_t count) {
  while (count > 0) {
    ssize_t written = write(handle, bytes, count);
    if (written <= 0) return;  // a closed stream loses the rest, as on DOS
    bytes += written;
    count = static_cast<uint16_t>(count - written);
  }
}
