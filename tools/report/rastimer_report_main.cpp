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
  return std::cout ? status : REPORT_NOT_A_RESULT_FILE;
}
