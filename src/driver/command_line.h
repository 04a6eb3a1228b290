// The command line's three roads: the usage message, one run of the current
// mode, or a sweep over a range of BIOS video modes.
#pragma once

#include <stdint.h>

// Exit statuses.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_NOT_MEASURED = 2;

// The arguments, without the program's name. Returns the exit status.
int run_command_line(int count, char** args);

// Sets each mode from first up to end - 1, measures those the BIOS took, and
// ends in mode 3.
int sweep_modes(int16_t first, int16_t end);
