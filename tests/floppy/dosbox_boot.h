// Boots a floppy image in DOSBox (`boot RASTIMER.IMG`), headless, as the
// machine given (its machine= setting), until the small DOS has set
// RESULTS.TXT's length on the disk. DOSBox shows no screen to read here;
// its COM1 is a null modem that connects to a socket of ours, which
// collects the bytes sent.
#pragma once

#include <string>

struct DosboxBoot {
  bool ended = false;  // RESULTS.TXT's length was set before the timeout
  double seconds = 0;  // wall time until then
  std::string com1;    // the bytes sent to COM1
  std::string log;     // DOSBox's own output
};

// Boots `dir`/RASTIMER.IMG.
DosboxBoot boot_in_dosbox(const std::string& dir, const std::string& machine, int timeout_seconds);
