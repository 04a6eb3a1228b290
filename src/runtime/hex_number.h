// Conversion of a command-line text to a number in base 16, as the C
// library's strtol(text, 0, 16) does: leading white space is skipped, then an
// optional sign, an optional 0x or 0X prefix, and the digits up to the first
// character that is not a hexadecimal digit. A text without digits gives 0.
#pragma once

#include <stdint.h>

// The value modulo 2^16 (a value that does not fit 16 bits keeps its low
// bits): the mode numbers of the command line are 16-bit.
int16_t hex_to_i16(const char* text);
