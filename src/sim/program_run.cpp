#include "sim/program_run.h"

#include "driver/break_exit.h"
#include "driver/rastimer_main.h"
#include "sim/dos_break.h"
#include "sim/attach.h"

namespace sim {

int run_program_on(Machine& machine, std::vector<std::string> args) {
  args.insert(args.begin(), "RASTIMER");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ScopedAttach attached(machine);
  // As the DOS startups do: the program's own int 23h handler.
  machine.set_break_handler(&rastimer_break);
  try {
    return rastimer_main(static_cast<int>(args.size()), argv.data());
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}

}  // namespace sim
