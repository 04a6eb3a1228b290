// Boots a floppy image in DOSBox (`boot RASTIMER.IMG`), headless, as the
// machine given (its machine= setting), until the small DOS has set
// RESULTS.TXT's length on the disk. DOSBox shows no screen to read here;
// its COM1 is a dummy port that takes the bytes.
#pragma once

#include <string>

struct DosboxBoot {
  bool ended = false;  // RESULTS.TXT's length was set before the timeout
  double seconds = 0;  // wall time until then
  std::string log;     // DOSBox's own output
};

// Boots `dir`/RASTIMER.IMG.
DosboxBoot boot_in_dosbox(const std::string& dir, const std::string& machine, int timeout_seconds);
