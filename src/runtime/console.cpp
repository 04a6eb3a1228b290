#include "runtime/console.h"

#include <stdarg.h>

#include "runtime/format.h"
#include "runtime/sink.h"

namespace {

// Longer than any line the program writes; a longer one would be cut.
constexpr uint16_t LINE_BYTES = 256;

bool stdout_buffered = false;
char stdout_block[STDOUT_BLOCK_BYTES];
uint16_t stdout_fill = 0;

void stdout_put(const char* bytes, uint16_t count) {
  if (!stdout_buffered) {
    sink_write(HANDLE_STDOUT, bytes, count);
    return;
  }
  while (count > 0) {
    uint16_t room = STDOUT_BLOCK_BYTES - stdout_fill;
    uint16_t take = count < room ? count : room;
    for (uint16_t i = 0; i < take; ++i) stdout_block[stdout_fill + i] = bytes[i];
    stdout_fill += take;
    bytes += take;
    count -= take;
    if (stdout_fill == STDOUT_BLOCK_BYTES) console_flush();
  }
}

// The line's length as written into cap bytes.
uint16_t format_line(char* line, uint16_t cap, const char* fmt, va_list args) {
  uint16_t length = format_v(line, cap, fmt, args);
  return length < cap ? length : static_cast<uint16_t>(cap - 1);
}

constexpr char PROGRAM_NAME[] = "RASTIMER: ";
constexpr uint16_t PROGRAM_NAME_BYTES = sizeof PROGRAM_NAME - 1;

}  // namespace

void console_open() {
  stdout_buffered = !sink_is_device(HANDLE_STDOUT);
  stdout_fill = 0;
}

void console_flush() {
  if (stdout_fill > 0) sink_write(HANDLE_STDOUT, stdout_block, stdout_fill);
  stdout_fill = 0;
}

void print_stdout(const char* fmt, ...) {
  char line[LINE_BYTES];
  va_list args;
  va_start(args, fmt);
  uint16_t length = format_line(line, LINE_BYTES, fmt, args);
  va_end(args);
  stdout_put(line, length);
}

void print_stderr(const char* fmt, ...) {
  char line[LINE_BYTES];
  va_list args;
  va_start(args, fmt);
  uint16_t length = format_line(line, LINE_BYTES, fmt, args);
  va_end(args);
  sink_write(HANDLE_STDERR, line, length);
}

void print_message(const char* fmt, ...) {
  char line[LINE_BYTES];
  for (uint16_t i = 0; i < PROGRAM_NAME_BYTES; ++i) line[i] = PROGRAM_NAME[i];
  va_list args;
  va_start(args, fmt);
  uint16_t length = format_line(line + PROGRAM_NAME_BYTES, LINE_BYTES - PROGRAM_NAME_BYTES, fmt, args);
  va_end(args);
  sink_write(HANDLE_STDERR, line, static_cast<uint16_t>(PROGRAM_NAME_BYTES + length));
}
