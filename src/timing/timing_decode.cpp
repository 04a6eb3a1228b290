#include "timing/timing_decode.h"

namespace {

// Ends as the controller compares them: the count that first matches the
// end register's low bits after the start, a whole turn of them when the
// start itself matches.
uint16_t end_after(uint16_t start, uint8_t end_bits, uint8_t mask) {
  uint8_t width = static_cast<uint8_t>((end_bits - start) & mask);
  return static_cast<uint16_t>(start + (width == 0 ? mask + 1 : width));
}

}  // namespace

void decode_ega_vga(const uint8_t* r, uint8_t sequencer_1, uint8_t misc, bool vga, ModeTiming* t) {
  uint8_t overflow = r[0x07];
  uint16_t total = static_cast<uint16_t>(r[0x06] | (overflow & 0x01) << 8);
  uint16_t display_end = static_cast<uint16_t>(r[0x12] | (overflow & 0x02) << 7);
  uint16_t retrace = static_cast<uint16_t>(r[0x10] | (overflow & 0x04) << 6);
  if (vga) {
    total = static_cast<uint16_t>(total | (overflow & 0x20) << 4);
    display_end = static_cast<uint16_t>(display_end | (overflow & 0x40) << 3);
    retrace = static_cast<uint16_t>(retrace | (overflow & 0x80) << 2);
  }
  uint8_t step = (r[0x17] & 0x04) != 0 ? 2 : 1;
  t->chars = static_cast<uint16_t>(r[0x00] + (vga ? 5 : 2));
  t->active_chars = static_cast<uint16_t>(r[0x01] + 1);
  t->hsync_start = r[0x04];
  t->hsync_end = end_after(r[0x04], r[0x05], 0x1F);
  t->lines = static_cast<uint16_t>((total + 2) * step);
  t->active_lines = static_cast<uint16_t>((display_end + 1) * step);
  t->vsync_start = static_cast<uint16_t>(retrace * step);
  t->vsync_end = static_cast<uint16_t>(end_after(retrace, r[0x11], 0x0F) * step);
  t->dots_per_char = (sequencer_1 & 0x01) != 0 ? 8 : 9;
  t->interlaced = false;
  t->hsync = (misc & 0x40) != 0 ? '-' : '+';
  t->vsync = (misc & 0x80) != 0 ? '-' : '+';
}

void decode_6845(const uint8_t* r, bool mono, uint8_t mode, ModeTiming* t) {
  uint8_t width = r[3] & 0x0F;
  uint16_t row = static_cast<uint16_t>((r[9] & 0x1F) + 1);
  t->chars = static_cast<uint16_t>(r[0] + 1);
  t->active_chars = r[1];
  t->hsync_start = r[2];
  t->hsync_end = static_cast<uint16_t>(r[2] + (width == 0 ? 16 : width));
  t->lines = static_cast<uint16_t>(((r[4] & 0x7F) + 1) * row + (r[5] & 0x1F));
  t->active_lines = static_cast<uint16_t>((r[6] & 0x7F) * row);
  t->vsync_start = static_cast<uint16_t>((r[7] & 0x7F) * row);
  t->vsync_end = static_cast<uint16_t>(t->vsync_start + 16);
  t->interlaced = (r[8] & 0x01) != 0;
  t->dots_per_char = mono ? 9 : (mode & 0x7F) == 0x06 ? 16 : 8;
  t->hsync = '+';
  t->vsync = mono ? '-' : '+';
}
