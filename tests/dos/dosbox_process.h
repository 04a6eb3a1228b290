// DOSBox started headless for a check: in the folder that holds its
// dosbox.conf, which it reads, and where it writes its own output to
// dosbox.log.
#pragma once

#include <sys/types.h>

#include <string>

// Starts DOSBox (a path, or a name looked up on PATH) in dir and returns its
// process id, or -1 when it could not be started. DOSBox runs in a process
// group of its own, so that end_dosbox takes it and all it started, and with
// dir as its HOME, so that no user configuration is read or written.
pid_t start_dosbox(const std::string& dosbox, const std::string& dir);

// Ends a DOSBox that start_dosbox started, with everything it started.
void end_dosbox(pid_t child);
