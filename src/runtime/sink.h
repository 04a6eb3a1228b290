// Where the program's bytes leave it: the platform's standard output (handle 1)
// and standard error (handle 2). One body per platform.
#pragma once

#include <stdint.h>

constexpr uint8_t HANDLE_STDOUT = 1;
constexpr uint8_t HANDLE_STDERR = 2;

// True when the handle is a character device (a console), false for a file.
bool sink_is_device(uint8_t handle);
// Writes the bytes at once, in order. The DOS bodies write an LF that does
// not follow a CR as CR LF, the line end of a DOS console and text file.
void sink_write(uint8_t handle, const char* bytes, uint16_t count);
