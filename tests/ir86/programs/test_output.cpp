#include "test_output.h"

namespace {

constexpr uint16_t BUFFER_BYTES = 256;
char buffer[BUFFER_BYTES];
uint16_t filled = 0;

}  // namespace

void out_char(char c) {
  buffer[filled++] = c;
  if (filled == BUFFER_BYTES) out_flush();
}

void out_text(const char* text) {
  while (*text != 0) out_char(*text++);
}

void out_hex(uint64_t value, uint8_t digits) {
  for (uint8_t i = digits; i > 0; --i) {
    uint8_t nibble = static_cast<uint8_t>((value >> (4 * (i - 1))) & 0xF);
    out_char(static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10));
  }
}

void out_flush() {
  if (filled > 0) put_bytes(buffer, filled);
  filled = 0;
}
