// Ctrl+C and Ctrl+Break as the simulated DOS takes them. DOS checks at each
// write to the console (BREAK OFF, its default): standard error always,
// standard output when it is not redirected. When it finds one it writes
// "^C" and a line end to the console and calls int 23h: the handler the
// program hooked, which ends the program with its own status, or DOS's own,
// which ends it with status 0 where it stands.
#pragma once

#include <cstdint>

namespace sim {

constexpr const char* DOS_BREAK_ECHO = "^C\r\n";

// Thrown by dos_break_end; run_program_on returns its status.
struct ProgramEnded {
  int status;
};

// The check before a write; true when a break is due: the caller then
// writes DOS_BREAK_ECHO to the console and calls dos_break_end.
bool dos_break_due(bool to_console);
[[noreturn]] void dos_break_end();

}  // namespace sim
