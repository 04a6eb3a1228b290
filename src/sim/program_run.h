// The program run on a simulated machine: the front, the tests, the
// accuracy tool and the benchmark all start it here.
#pragma once

#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {

// Runs RASTIMER with the arguments (its name not among them) on the machine,
// attached for the run's length; returns the program's exit status. A
// Fault thrown by the machine passes through, with the machine detached.
int run_program_on(Machine& machine, std::vector<std::string> args);

}  // namespace sim
