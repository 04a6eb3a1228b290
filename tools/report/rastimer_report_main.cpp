// rastimer-report: RASTIMER's result files as the tables its users need.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::ios::sync_with_stdio(false);
  int status = report_main(args, std::cin, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "rastimer-report: standard output could not be written\n";
    return REPORT_NOT_A_RESULT_FILE;
  }
  return status;
}
