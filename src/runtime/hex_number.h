// Conversion of a command-line text to a number in base 16, as the C
// library's strtol(text, 0, 16) does: leading white space is skipped, then an
// optional sign, an optional 0x or 0X prefix, and the digits up to the first
// character that is not a hexadecimal digit. A text without digits gives 0.
#pragma once

#include <stdint.h>

// The value modulo 2^32 (a value that does not fit 32 bits keeps its low bits).
int32_t hex_to_i32(const char* text);
