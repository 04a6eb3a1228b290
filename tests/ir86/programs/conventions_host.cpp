// The host's stand-in for conventions.asm: what the 8086 conventions promise.
#include <stdint.h>

extern "C" {
uint8_t narrow_u8(uint16_t v);
int8_t narrow_s8(uint16_t v);
bool is_nonzero(uint16_t v);
uint64_t combine(uint16_t a, uint32_t b, uint64_t c);
void move_block();

// One word a, two of b and four of c, low word first; d sign-extended, e
// zero-extended, f 0 or 1.
void copy_argument_words(uint16_t* out, uint16_t a, uint32_t b, uint64_t c, int8_t d, uint8_t e, bool f) {
  out[0] = a;
  out[1] = static_cast<uint16_t>(b);
  out[2] = static_cast<uint16_t>(b >> 16);
  for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<uint16_t>(c >> (16 * i));
  out[7] = static_cast<uint16_t>(static_cast<int16_t>(d));
  out[8] = e;
  out[9] = f ? 1 : 0;
}

uint16_t ax_of_narrow_u8(uint16_t v) { return narrow_u8(v); }
uint16_t ax_of_narrow_s8(uint16_t v) { return static_cast<uint16_t>(static_cast<int16_t>(narrow_s8(v))); }
uint16_t ax_of_is_nonzero(uint16_t v) { return is_nonzero(v) ? 1 : 0; }
uint64_t result_of_combine() { return combine(0x1234, 0x56789ABC, 0x0FEDCBA987654321ull); }

uint16_t move_block_keeps_registers() {
  move_block();
  return 1;
}
}
