// The calling conventions between translated code and hand-written NASM:
// argument words and their order, the extension of i1 and i8 arguments and
// results, results in DX:AX and BX:CX:DX:AX, and the registers a translated
// function keeps; and memory read again after a write through a pointer. On the host the hand-written side is C++ that gives what
// the conventions promise.
#include <stdint.h>

#include "test_output.h"

// Hand-written (conventions.asm on the 8086, conventions_host.cpp on the host).
extern "C" {
// The words the caller pushed, as the callee finds them from [SP+2] on.
void copy_argument_words(uint16_t* out, uint16_t a, uint32_t b, uint64_t c, int8_t d, uint8_t e, bool f);
// Calls the translated function with the values the name says and gives
// back every register it returned in.
uint16_t ax_of_narrow_u8(uint16_t v);
uint16_t ax_of_narrow_s8(uint16_t v);
uint16_t ax_of_is_nonzero(uint16_t v);
uint64_t result_of_combine();
// 1 when SI, DI and BP hold what they held before a call of move_block.
uint16_t move_block_keeps_registers();
}

// Translated, called from the hand-written side.
extern "C" uint8_t narrow_u8(uint16_t v) { return static_cast<uint8_t>(v); }
extern "C" int8_t narrow_s8(uint16_t v) { return static_cast<int8_t>(v); }
extern "C" bool is_nonzero(uint16_t v) { return v != 0; }
// Called from both sides: the hand-written caller removes the arguments
// itself, so the translated function must leave them, although the module's
// own calls alone would let it take them.
extern "C" [[gnu::noinline]] uint64_t combine(uint16_t a, uint32_t b, uint64_t c) { return c * 65536 + b * 16 + a; }

char block_from[40] = "0123456789abcdefghijklmnopqrstuvwxyzABC";
char block_to[40];
extern "C" void move_block() {
  __builtin_memcpy(block_to, block_from, sizeof block_to);
  __builtin_memset(block_from, '-', 10);
}

// A global that a pointer may reach: read, written through the pointer,
// and read again, all in one block.
uint16_t cell = 7;
uint16_t cell_copy;
uint16_t* cell_pointer = &cell;
[[gnu::noinline]] uint16_t copy_write_reread() {
  cell_copy = cell;
  *cell_pointer = 5;
  return cell;
}

// Values the compiler cannot see through.
uint16_t words[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x1280, 0xFF7F, 0xFFFF};
uint32_t long_value = 0x89ABCDEF;
uint64_t quad_value = 0x0123456789ABCDEFull;

extern "C" int test_main() {
  for (uint16_t w : words) {
    uint16_t out[10] = {};
    copy_argument_words(out, w, long_value + w, quad_value + w, static_cast<int8_t>(w), static_cast<uint8_t>(w),
                        (w & 1) != 0);
    out_text("arguments");
    for (uint16_t word : out) {
      out_char(' ');
      out_hex(word, 4);
    }
    out_text("\nresults ");
    out_hex(ax_of_narrow_u8(w), 4);
    out_char(' ');
    out_hex(ax_of_narrow_s8(w), 4);
    out_char(' ');
    out_hex(ax_of_is_nonzero(w), 4);
    out_char(' ');
    out_hex(combine(w, long_value, quad_value), 16);
    out_char('\n');
  }
  out_text("reread ");
  out_hex(copy_write_reread(), 4);
  out_hex(cell_copy, 4);
  out_text("\ncombine ");
  out_hex(result_of_combine(), 16);
  out_text("\nkeeps ");
  out_hex(move_block_keeps_registers(), 4);
  out_char(' ');
  out_text(block_to);
  out_char(' ');
  out_text(block_from);
  out_char('\n');
  out_flush();
  return 0;
}
