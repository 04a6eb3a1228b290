// A 64-bit value's 16-bit words as they lie in memory, lowest first. The
// 8086 build shifts a 64-bit value through a helper routine's loop (some
// 400 clocks on an 8088, for a shift by 48 too); a word read from memory is
// one move. Every build of the program is little-endian. Both routines go in
// line where they are used: their calls, with a 64-bit argument, cost the
// 8086 build more, in clocks and in bytes, than the words' moves.
#pragma once

#include <stdint.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a 64-bit value's words lie lowest first in memory");

[[gnu::always_inline]] inline void words_of(uint64_t value, uint16_t* words) { __builtin_memcpy(words, &value, sizeof value); }

// Bits 48 to 63.
[[gnu::always_inline]] inline uint16_t top_word(uint64_t value) {
  uint16_t words[4];
  words_of(value, words);
  return words[3];
}
