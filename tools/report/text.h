// Joining and formatting text, and file names made fit to show.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out += ... += parts);
  return out;
}

// printf into a string as long as the text needs: nothing is ever cut.
__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  va_end(again);
  return out;
}

// A file name as tables and messages show it: valid UTF-8 passes; a control
// byte, and each byte that is not part of a valid UTF-8 sequence, is written
// as \xNN. The result is valid UTF-8 on one line, whatever the name held.
std::string printable_name(const std::string& name);

// A non-negative decimal text ("3.146840", "56.5", "100") in units of
// 10^-decimals, when it has no more decimals than that and the count fits.
std::optional<uint64_t> scaled_decimal(const std::string& text, int decimals);
