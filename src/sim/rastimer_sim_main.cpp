// rastimer-sim: the program on a simulated PC. The output is the program's
// own; this front speaks only for a bad option or a simulator fault.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "sim/front_options.h"
#include "sim/machine.h"
#include "sim/program_run.h"

namespace {

// Apart from the program's own statuses (0 to 5): the usual EX_USAGE and
// EX_SOFTWARE of sysexits.h.
constexpr int EXIT_BAD_OPTION = 64;
constexpr int EXIT_SIMULATOR_FAULT = 70;

void print_profiles() {
  std::printf("adapter   mode  line Hz       frame Hz    char Hz        chars  lines\n");
  for (const sim::Profile& p : sim::profiles()) {
    std::printf("%-9s %02Xh   %-12.4f  %-10.5f  %-13.1f  %5u  %5u\n", sim::family_name(p.family), p.mode,
                p.line_hz, p.frame_hz, p.char_hz, p.chars, p.lines);
    std::printf("                %s", sim::timing_line(p.timing).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  sim::FrontOptions options;
  try {
    options = sim::parse_front_options(argc, argv);
    if (options.help) {
      std::fputs(sim::front_help().c_str(), stdout);
      return 0;
    }
    if (options.list) {
      print_profiles();
      return 0;
    }
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "rastimer-sim: %s\n", error.what());
    return EXIT_BAD_OPTION;
  }
  std::unique_ptr<sim::Machine> machine;
  try {
    machine = std::make_unique<sim::Machine>(options.config);  // a bad mode or signal is an option error
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "rastimer-sim: %s\n", error.what());
    return EXIT_BAD_OPTION;
  }
  try {
    return sim::run_program_on(*machine, options.program_args);
  } catch (const sim::Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "rastimer-sim: simulator fault: %s\n", fault.what());
    return EXIT_SIMULATOR_FAULT;
  }
}
