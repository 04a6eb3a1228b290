#include "qemu_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

RunOutput run_com(const ComRun& run, const std::string& name) {
  const std::string dir = std::string(QEMU_RUN_DIR) + "/" + name;
  std::string command = shell_quoted(QEMU_RUNNER) + " --com " + shell_quoted(run.com) +
                        " --out " + shell_quoted(dir) + " --stdout " + run.stdout_kind +
                        " --runs " + std::to_string(run.runs) + " --timeout " +
                        std::to_string(run.timeout_seconds);
  command += " --vga " + run.vga;
  if (run.windows) command += " --windows";
  if (!run.args.empty()) command += " --args " + shell_quoted(run.args);
  if (!run.keys.empty()) command += " --keys " + shell_quoted(run.keys);
  if (!run.mode.empty()) command += " --mode " + shell_quoted(run.mode);
  if (run.trace) command += " --trace";
  if (run.cr0_em) command += " --cr0-em";

  RunOutput output;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the runner failed: " << command;
    return output;
  }
  output.status = std::atoi(read_file(dir + "/status").c_str());
  output.out = read_file(dir + "/stdout");
  output.err = read_file(dir + "/stderr");
  output.loader = lines_of(read_file(dir + "/loader"));
  return output;
}

std::string test_com(const std::string& name) {
  return std::string(TEST_COM_DIR) + "/" + name + ".com";
}

std::vector<std::string> log_lines(const RunOutput& output, const std::string& word) {
  std::vector<std::string> found;
  for (const std::string& line : output.loader) {
    if (line.rfind(word + " ", 0) == 0) found.push_back(line);
  }
  return found;
}

std::vector<std::vector<unsigned long>> stdout_writes_by_run(const RunOutput& output) {
  std::vector<std::vector<unsigned long>> runs;
  for (const std::string& line : output.loader) {
    if (line.rfind("run ", 0) == 0) runs.emplace_back();
    if (line.rfind("stdout-write ", 0) == 0 && !runs.empty()) {
      runs.back().push_back(std::stoul(line.substr(13, 4), nullptr, 16));
    }
  }
  return runs;
}

std::optional<double> number_after(const std::string& text, const std::string& prefix) {
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(prefix, 0) == 0) {
      const char* start = line.c_str() + prefix.size();
      char* end = nullptr;
      const double value = std::strtod(start, &end);
      if (end != start) return value;
    }
  }
  return std::nullopt;
}

std::string hex_byte(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r' && !in.eof()) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
