// Runs of DOS programs in DOSBox, headless: one DOSBox per session, with a
// generated configuration whose autoexec runs the commands in turn and then
// exits. Each command's standard output goes to a file and its exit status
// is recorded from ERRORLEVEL; a command may also run under DOSRUN.COM to
// catch its standard error and the video mode it left behind.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DosCommand {
  std::string arguments;  // RASTIMER.COM's command line
  bool through_dosrun;    // catch standard error and the final video mode
};

struct DosResult {
  std::string standard_output;  // with any CR before LF removed
  std::string output_file;      // standard output as the redirected file holds it
  std::string standard_error;   // under DOSRUN only
  std::string final_mode;       // under DOSRUN only: two hexadecimal digits
  int exit_status;              // -1 when ERRORLEVEL was not recorded
};

struct DosboxSession {
  bool finished;    // DOSBox ended by itself within the timeout
  double seconds;   // wall-clock time of the whole session
  std::string log;  // what DOSBox wrote to its own output
  std::vector<DosResult> results;
};

// The dosbox executable on PATH.
std::optional<std::string> find_dosbox();

// Boots DOSBox as the machine (its machine= setting), with RASTIMER.COM and
// DOSRUN.COM on drive C:, and runs the commands.
DosboxSession run_in_dosbox(const std::string& dosbox, const std::string& machine,
                            const std::vector<DosCommand>& commands, int timeout_seconds);
