#include "kit/required_tools.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

bool on_path(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool emulators_required() {
  const char* required = std::getenv("RASTIMER_REQUIRE_EMULATORS");
  return required != nullptr && std::string(required) == "1";
}

int run_tests_unless_missing(const std::string& missing) {
  if (missing.empty()) return RUN_ALL_TESTS();
  if (emulators_required()) {
    std::fprintf(stderr, "missing, but RASTIMER_REQUIRE_EMULATORS=1:%s\n", missing.c_str());
    return 1;
  }
  std::fprintf(stderr, "skipped: not installed:%s\n", missing.c_str());
  return 77;
}
