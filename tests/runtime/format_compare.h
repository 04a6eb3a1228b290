// Runs one format text through format_v and through the host's vsnprintf.
#pragma once

#include <stdarg.h>

#include <string>

struct FormatPair {
  std::string ours;
  std::string theirs;
  int ours_length;
  int theirs_length;
};

FormatPair format_both(const char* fmt, ...);
