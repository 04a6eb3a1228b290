// Ctrl+C and Ctrl+Break.
//
// The program reads the keyboard through the BIOS, so DOS sees neither key
// until one of its own checks: DOS looks for Ctrl+C at every write to the
// console (and, with BREAK ON, at every DOS call), that is at the next
// progress line, result line or message. Ctrl+C is the keystroke 2E03h in
// the BIOS buffer, where it also ends the phase as any key does; Ctrl+Break
// empties the buffer, leaves the keystroke 0000h there and makes the BIOS
// call int 1Bh, whose DOS handler makes DOS's next check find a Ctrl+C. A
// key typed while a span is timed waits for the span's end (interrupts are
// masked), up to 55 ms. At its check DOS writes "^C" and calls int 23h; its
// own handler ends the program where it stands, which in the object phase
// would leave register 0x00 at a value of the phase's and register 0x11's
// protect bit cleared. The platform's int 23h handler calls rastimer_break
// instead and ends the program with the status it returns.
#pragma once

#include <stdint.h>

// A run ended by Ctrl+C or Ctrl+Break.
constexpr int EXIT_BROKEN = 5;

// The program's int 23h handler: registers 0x00 and 0x11 as found
// (timing/crtc_guard.h), the keyboard buffer emptied, standard output
// written out. PIT channel 0 keeps counting as the program set it, at the
// BIOS's own rate; the video mode stays as it is (in a sweep, the mode
// being measured). Returns the exit status, EXIT_BROKEN.
int rastimer_break();
