// Runs the whole program on a simulated PC with its output captured.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "driver/rastimer_main.h"
#include "sim/machine.h"

struct ProgramRun {
  int status;
  Captured output;
  std::unique_ptr<sim::Machine> machine;  // as the program left it
};

inline ProgramRun run_program(const sim::Config& config, std::vector<std::string> args,
                              bool stdout_is_device = false) {
  ProgramRun run{0, {}, std::make_unique<sim::Machine>(config)};
  args.insert(args.begin(), "RASTIMER");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  sim::attach(run.machine.get());
  sink_capture_start(stdout_is_device);
  run.status = rastimer_main(static_cast<int>(args.size()), argv.data());
  run.output = collect(sink_capture_stop());
  sim::attach(nullptr);
  return run;
}

inline sim::Config machine_config(sim::Family family, int mode = -1) {
  sim::Config config;
  config.family = family;
  config.mode = mode;
  return config;
}

// A keystroke of a digit or letter as the BIOS gives it; the scan code does
// not matter to the program.
inline sim::KeyPress key_at(double seconds, char ascii) {
  return {static_cast<uint64_t>(seconds * 1e12), static_cast<uint16_t>(0x3900 | ascii)};
}

// The lines of a text, each with its ending.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline int count_lines_starting(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines_of(text)) count += line.rfind(prefix, 0) == 0;
  return count;
}

// The number after the colon of the last line that starts with the prefix,
// scaled back to Hz by the unit it names; NaN when there is none.
inline double value_of(const std::string& text, const std::string& prefix) {
  double value = std::nan("");
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(prefix, 0) != 0) continue;
    value = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    if (line.find("MHz") != std::string::npos) value *= 1e6;
    else if (line.find("kHz") != std::string::npos) value *= 1e3;
  }
  return value;
}

inline double relative_error(double measured, double truth) {
  return std::abs(measured - truth) / truth;
}
