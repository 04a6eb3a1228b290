#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kit {

std::vector<std::string> lines_of(const std::string& text) {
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

std::string without_ending(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  return line.substr(0, end);
}

bool has_only_dos_line_ends(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (i == 0 || bytes[i - 1] != '\r') return false;
    if (i >= 2 && bytes[i - 2] == '\r') return false;
  }
  return true;
}

int count_lines_starting(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines_of(text)) count += line.rfind(prefix, 0) == 0;
  return count;
}

double value_of(const std::string& text, const std::string& prefix) {
  double value = std::nan("");
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const size_t colon = line.find(':', prefix.size() > 0 ? prefix.size() - 1 : 0);
    if (colon == std::string::npos) continue;
    value = std::strtod(line.c_str() + colon + 1, nullptr);
    if (line.find("MHz") != std::string::npos) value *= 1e6;
    else if (line.find("kHz") != std::string::npos) value *= 1e3;
  }
  return value;
}

double relative_error(double measured, double truth) { return std::fabs(measured - truth) / std::fabs(truth); }

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kit

namespace kit {

namespace {

// "NAME X ppm" or "NAME -" at the start of rest; rest moves past it.
bool figure(std::string& rest, const std::string& name, double* ppm) {
  if (rest.rfind(name + " ", 0) != 0) return false;
  rest.erase(0, name.size() + 1);
  if (rest.rfind("-", 0) == 0) {
    *ppm = std::nan("");
    rest.erase(0, 1);
    return true;
  }
  size_t used = 0;
  try {
    *ppm = std::stod(rest, &used);
  } catch (...) {
    return false;
  }
  rest.erase(0, used);
  if (rest.rfind(" ppm", 0) != 0) return false;
  rest.erase(0, 4);
  return true;
}

}  // namespace

Uncertainty uncertainty_of(const std::string& text) {
  Uncertainty u;
  const std::string prefix = "Uncertainty (1 sigma): ";
  std::string found;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(prefix, 0) == 0) found = without_ending(line);
  }
  if (found.empty()) return u;
  std::string rest = found.substr(prefix.size());
  auto separator = [&rest](const char* s) {
    if (rest.rfind(s, 0) != 0) return false;
    rest.erase(0, std::string(s).size());
    return true;
  };
  u.found = figure(rest, "line", &u.line_ppm) && separator(", ") && figure(rest, "frame", &u.frame_ppm) &&
            separator(", ") && figure(rest, "object", &u.object_ppm) && rest == ".";
  return u;
}

bool within_stated(double measured, double truth, double ppm) {
  double bound = std::max(1e-4, 4 * ppm * 1e-6);
  return relative_error(measured, truth) <= bound;
}

}  // namespace kit
