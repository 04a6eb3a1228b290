// SINK_PROBE.COM: the 386 build's output sink (src/runtime/dos/sink_dos.cpp)
// given the writes of the 8086 platform probe's line end case
// (com86/platform_probe.asm, "t"), each in one call, so that one check holds
// both bodies to the same bytes and the same DOS writes.
#include <stdint.h>

#include "runtime/sink.h"

namespace {

// int 21h AH=4Ch: end the program with the exit status in AL.
constexpr uint32_t DOS_EXIT = 0x4C00;
// The console's longest write: its block of standard output.
constexpr uint16_t LONGEST_WRITE = 512;

char line_feeds[LONGEST_WRITE + 1];

void write_text(uint8_t handle, const char* text) {
  uint16_t length = 0;
  while (text[length] != '\0') ++length;
  sink_write(handle, text, length);
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  write_text(HANDLE_STDOUT, "a line\n");
  write_text(HANDLE_STDOUT, "CR LF stays\r\na CR stays\r");
  write_text(HANDLE_STDOUT, "\n");  // follows the CR that ended the last write
  write_text(HANDLE_STDERR, "progress\r");
  write_text(HANDLE_STDOUT, "\n");  // standard output's last byte was an LF
  write_text(HANDLE_STDERR, "\n");  // follows standard error's CR
  for (char& c : line_feeds) c = '\n';
  sink_write(HANDLE_STDOUT, line_feeds, LONGEST_WRITE);
  sink_write(HANDLE_STDOUT, line_feeds, LONGEST_WRITE + 1);
  asm volatile("int $0x21" : : "a"(DOS_EXIT) : "memory");
  __builtin_unreachable();
}
