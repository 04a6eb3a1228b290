#include "format_compare.h"

#include <stdio.h>

#include "runtime/format.h"

namespace {
// Room for the longest text a test makes: 309 digits, a point, 20 decimals, padding.
constexpr uint16_t TEXT_BYTES = 1024;
}  // namespace

FormatPair format_both(const char* fmt, ...) {
  char ours[TEXT_BYTES];
  char theirs[TEXT_BYTES];
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int ours_length = format_v(ours, TEXT_BYTES, fmt, args);
  int theirs_length = vsnprintf(theirs, TEXT_BYTES, fmt, copy);
  va_end(copy);
  va_end(args);
  return {ours, theirs, ours_length, theirs_length};
}
