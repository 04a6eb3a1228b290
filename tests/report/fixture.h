// Reading the fixtures, and runs made up for a test.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "result_file.h"

inline std::string fixture_path(const std::string& name) {
  return std::string(REPORT_FIXTURES) + "/" + name;
}

inline std::string fixture_bytes(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::vector<RunResult> fixture_runs(const std::string& name) {
  return parse_result_file(name, fixture_bytes(name));
}
