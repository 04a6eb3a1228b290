// Shapes the translator once got wrong, each with the bytes the host prints:
// an 8-bit rotate (a funnel shift whose high byte was undefined), a load
// used after a store to the place it read, overlapping memmoves (a 4-byte
// one the compiler makes a load and a store; longer ones of a length it does
// not know, which were refused), and a 32-bit load at an odd address that a
// word store overlaps.
#include <stdint.h>

#include "test_output.h"

// Bits the compiler cannot see through: a global with external linkage may
// change before the program runs.
uint8_t rotate_bytes[3] = {0xCD, 0xAB, 0x5A};
uint32_t stored_over = 0x12345678;
uint32_t first_read;
uint32_t second_read;
uint16_t word_read;
uint16_t moved_up[4] = {0x1111, 0x2222, 0x3333, 0x4444};
uint16_t moved_down[4] = {0x1111, 0x2222, 0x3333, 0x4444};
uint16_t moved_quad[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
uint16_t moved_through[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
uint8_t moved_bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
uint8_t overlapped_bytes[6] = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55};

// The first words of moved_through, stored through a pointer the
// translation does not know (outside the unnamed namespace, so that the
// compiler keeps it a parameter).
__attribute__((noinline)) void store_through(uint16_t* to) {
  uint64_t quad;
  __builtin_memcpy(&quad, moved_through, 8);
  __builtin_memcpy(to, &quad, 8);
  uint32_t pair;
  __builtin_memcpy(&pair, moved_through + 3, 4);
  __builtin_memcpy(to + 3, &pair, 4);
}

namespace {

// Not inlined, so that the word it stores is a constant in its own body:
// a store of an immediate, which leaves the registers as they were.
__attribute__((noinline)) void overlapped_word(uint16_t v) {
  uint32_t x;
  __builtin_memcpy(&x, overlapped_bytes + 1, 4);
  first_read = x;
  __builtin_memcpy(overlapped_bytes + 2, &v, 2);
  uint16_t w;
  __builtin_memcpy(&w, overlapped_bytes + 3, 2);
  word_read = w;
  uint32_t y;
  __builtin_memcpy(&y, overlapped_bytes + 1, 4);
  second_read = y;
}

// A length the compiler does not know: the copy stays a memmove.
__attribute__((noinline)) void move_bytes(uint8_t* to, const uint8_t* from, uint16_t count) {
  __builtin_memmove(to, from, count);
}

void out_words(const uint16_t* words, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    out_char(' ');
    out_hex(words[i], 4);
  }
}

__attribute__((noinline)) void show(uint16_t v) {
  out_hex(v, 4);
  out_char('\n');
}

// The byte after each rotated one is not zero, so that a rotate that shifts
// in the high byte of a word shows.
void rotate_byte() {
  uint8_t x = rotate_bytes[0];
  uint8_t left3 = static_cast<uint8_t>((x << 3) | (x >> 5));
  uint8_t y = rotate_bytes[1];
  uint8_t right1 = static_cast<uint8_t>((y << 7) | (y >> 1));
  out_text("rotate ");
  out_hex(left3, 2);
  out_char(' ');
  out_hex(right1, 2);
  out_char('\n');
}

void load_then_store() {
  out_text("load kept over a store ");
  uint16_t low = static_cast<uint16_t>(stored_over);
  stored_over = 0;
  show(low);
}

void overlapping_memmove() {
  __builtin_memmove(&moved_up[1], &moved_up[0], 4);
  __builtin_memmove(&moved_down[0], &moved_down[1], 4);
  __builtin_memmove(&moved_quad[1], &moved_quad[0], 8);
  store_through(moved_through + 1);
  out_text("memmove");
  out_words(moved_up, 4);
  out_text(" /");
  out_words(moved_down, 4);
  out_text(" /");
  out_words(moved_quad, 6);
  out_text(" /");
  out_words(moved_through, 6);
  move_bytes(moved_bytes + 3, moved_bytes + 1, 7);
  move_bytes(moved_bytes, moved_bytes + 2, 9);
  move_bytes(moved_bytes + 11, moved_bytes + 11, 1);
  move_bytes(moved_bytes, moved_bytes + 1, 0);
  out_text(" /");
  for (uint8_t v : moved_bytes) {
    out_char(' ');
    out_hex(v, 2);
  }
  out_char('\n');
}

void overlapped_word_store() {
  overlapped_word(0xABCD);
  out_text("word store into a 32-bit load ");
  out_hex(first_read, 8);
  out_char(' ');
  out_hex(word_read, 4);
  out_char(' ');
  out_hex(second_read, 8);
  out_char('\n');
}

}  // namespace

extern "C" int test_main() {
  rotate_byte();
  load_then_store();
  overlapping_memmove();
  overlapped_word_store();
  out_flush();
  return 0;
}
