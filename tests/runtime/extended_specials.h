// The fixed cases of the extended arithmetic's differential test: zeros,
// infinities, NaNs, denormals, the ends of the range and ties at 53 bits,
// each to be taken with both signs. Shared by the host's differential test
// and the translated 8086 test program, which must agree on them.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"

namespace extended_specials {

constexpr uint64_t TOP = uint64_t{1} << 63;
constexpr uint16_t BIAS = 16383;

constexpr Extended TABLE[] = {
    {0, 0, false},
    {TOP, 0x7FFF, false},                          // infinity
    {TOP | (TOP >> 1), 0x7FFF, true},              // the real indefinite
    {TOP | (TOP >> 1) | 0x1234, 0x7FFF, false},    // quiet NaNs
    {TOP | (TOP >> 1) | 0x1234, 0x7FFF, true},
    {TOP | (TOP >> 1) | (uint64_t{5} << 11), 0x7FFF, false},
    {TOP | 0x1, 0x7FFF, false},                    // signalling NaNs
    {TOP | 0x99, 0x7FFF, true},
    {1, 0, false},                                 // the smallest denormal
    {TOP - 1, 0, false},                           // the largest denormal
    {TOP, 1, false},                               // the smallest normal
    {~uint64_t{0}, 0x7FFE, false},                 // the largest finite
    {TOP, BIAS, false},                            // 1
    {TOP | 1, BIAS, false},                        // 1 + ulp
    {~uint64_t{0}, BIAS - 1, false},               // 1 - ulp/2
    {TOP | (TOP >> 1), BIAS, false},               // 1.5
    {TOP, BIAS + 1024, false},                     // 2^1024
    {~uint64_t{0} << 11, BIAS + 1023, false},      // the largest double
    {(~uint64_t{0} << 10), BIAS + 1023, false},    // halfway to 2^1024
    {TOP, BIAS - 1022, false},                     // the smallest normal double
    {TOP, BIAS - 1074, false},                     // the smallest subnormal double
    {TOP, BIAS - 1075, false},                     // half of it
    {TOP | 1, BIAS - 1075, false},                 // just above half of it
    {0xC000000000000000ull, BIAS - 1075, false},   // 1.5 of that half
    {TOP | 0x400, BIAS + 10, false},               // a tie at 53 bits: 1024.5 ulp
    {TOP | 0xC00, BIAS + 10, false},
    {TOP | 0x3FF, BIAS + 10, false},
};
constexpr uint8_t COUNT = sizeof TABLE / sizeof TABLE[0];

}  // namespace extended_specials
