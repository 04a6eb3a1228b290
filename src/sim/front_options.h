// The command line of rastimer-sim: options for the simulated PC, then the
// program's own arguments.
#pragma once

#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {

struct FrontOptions {
  Config config;
  bool list = false;
  bool help = false;
  std::vector<std::string> program_args;  // after the options
};

// Options end at the first argument that is not one, or at "--".
// A bad option throws std::invalid_argument with the message to show.
FrontOptions parse_front_options(int argc, char** argv);

// Every option, with examples.
std::string front_help();

}  // namespace sim
