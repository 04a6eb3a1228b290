// The quotient of two 64-bit significands, for the extended division.
#pragma once

#include <stdint.h>

// x and y have bit 63 set. Sets quotient to the first 64 bits of x / y, its
// top bit set, and below to what follows them: bit 63 the next quotient bit
// (one half of the last kept bit), bit 0 set when anything is left after it.
// Returns true when x < y, where the quotient's first bit is worth 1/2.
bool divide_significands(uint64_t x, uint64_t y, uint64_t& quotient, uint64_t& below);
