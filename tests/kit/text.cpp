#include "text.h"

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
