#include "sim/program_run.h"

#include "driver/rastimer_main.h"
#include "sim/attach.h"

namespace sim {

int run_program_on(Machine& machine, std::vector<std::string> args) {
  args.insert(args.begin(), "RASTIMER");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ScopedAttach attached(machine);
  return rastimer_main(static_cast<int>(args.size()), argv.data());
}

}  // namespace sim
