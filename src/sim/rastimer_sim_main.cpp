// rastimer-sim: the program on a simulated PC. The output is the program's
// own; this front speaks only for a bad option or a simulator fault.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "driver/rastimer_main.h"
#include "sim/front_options.h"
#include "sim/machine.h"

namespace {

constexpr int EXIT_BAD_OPTION = 2;
constexpr int EXIT_SIMULATOR_FAULT = 3;

void print_profiles() {
  std::printf("adapter   mode  line Hz       frame Hz    char Hz        chars  lines\n");
  for (const sim::Profile& p : sim::profiles()) {
    std::printf("%-9s %02Xh   %-12.4f  %-10.5f  %-13.1f  %5u  %5u\n", sim::family_name(p.family), p.mode,
                p.line_hz, p.frame_hz, p.char_hz, p.chars, p.lines);
  }
}

int run(sim::FrontOptions& options) {
  sim::Machine machine(options.config);
  std::vector<std::string> args = options.program_args;
  args.insert(args.begin(), "RASTIMER");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  sim::attach(&machine);
  try {
    const int status = rastimer_main(static_cast<int>(args.size()), argv.data());
    sim::attach(nullptr);
    return status;
  } catch (...) {
    sim::attach(nullptr);
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  sim::FrontOptions options;
  try {
    options = sim::parse_front_options(argc, argv);
    if (options.help) {
      std::fputs(sim::FRONT_HELP, stdout);
      return 0;
    }
    if (options.list) {
      print_profiles();
      return 0;
    }
    sim::Machine check(options.config);  // a bad mode or signal is an option error
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "rastimer-sim: %s\n", error.what());
    return EXIT_BAD_OPTION;
  }
  try {
    return run(options);
  } catch (const sim::Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "rastimer-sim: simulator fault: %s\n", fault.what());
    return EXIT_SIMULATOR_FAULT;
  }
}
