#include "timing/mode_timing.h"

#include "hw/pc_hw.h"
#include "hw/video_ports.h"
#include "timing/horizontal_total.h"

namespace {

// The EGA's and VGA's registers as far as the timing needs them: 0x00-0x12
// and the mode control, 0x17.
constexpr uint8_t TIMING_REGISTERS = 0x18;
constexpr uint8_t EGA_ENTRY_CRTC = 10;
constexpr uint8_t EGA_ENTRY_SEQUENCER_1 = 5;
constexpr uint8_t EGA_ENTRY_MISC_OUTPUT = 9;

// Ends as the controller compares them: the count that first matches the
// end register's low bits after the start, a whole turn of them when the
// start itself matches.
uint16_t end_after(uint16_t start, uint8_t end_bits, uint8_t mask) {
  uint8_t width = static_cast<uint8_t>((end_bits - start) & mask);
  return static_cast<uint16_t>(start + (width == 0 ? mask + 1 : width));
}

// The EGA (R0 + 2 characters a line) and VGA (R0 + 5, and bit 9 of each
// vertical count in the overflow) count the same way otherwise: display end
// + 1 characters and lines shown, vertical total + 2 lines, horizontal
// retrace end in 5 bits, vertical in 4; mode control bit 2 steps the
// vertical counts every second line. Sequencer register 1 bit 0 chooses
// 8-dot characters, the miscellaneous output's bits 6 and 7 make the
// horizontal and vertical sync negative.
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

// A 6845's R0-R9: R0 + 1 characters a line, R1 shown, sync from R2 for R3's
// low 4 bits (0: 16); rows of R9 + 1 lines, R4 + 1 of them and R5 lines
// more, R6 rows shown, vertical sync from row R7 for a fixed 16 lines; R8
// bit 0 interlaced. The cards' own facts: an MDA or Hercules card shows 9-dot
// characters and gives positive horizontal and negative vertical sync; a CGA
// 8-dot characters (16 in 640-wide graphics, mode 6) and both positive.
void decode_6845(const uint8_t* r, AdapterKind kind, ModeTiming* t) {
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
  bool mono = kind == AdapterKind::monochrome;
  t->dots_per_char = mono ? 9 : (bda_byte(BDA_VIDEO_MODE) & 0x7F) == 0x06 ? 16 : 8;
  t->hsync = '+';
  t->vsync = mono ? '-' : '+';
}

void copy_memory(uint16_t segment, uint16_t offset, uint8_t* to, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) to[i] = memory_byte(segment, static_cast<uint16_t>(offset + i));
}

}  // namespace

TimingSource controller_timing(AdapterKind kind, ModeTiming* timing) {
  uint8_t r[TIMING_REGISTERS];
  uint16_t index_port = crtc_index_port(kind);
  uint8_t crtc_index = port_in(index_port);
  if (controller_reads_back(index_port)) {
    // A VGA also has the sequencer, whose index reads back; some emulators'
    // 6845 cards read back their controller but have no sequencer there.
    uint8_t sequencer_index = port_in(SEQUENCER_INDEX);
    port_out(SEQUENCER_INDEX, SEQUENCER_CLOCKING_MODE);
    bool vga = port_in(SEQUENCER_INDEX) == SEQUENCER_CLOCKING_MODE;
    uint8_t sequencer_1 = 0;
    if (vga) {
      sequencer_1 = port_in(SEQUENCER_DATA);
      port_out(SEQUENCER_INDEX, sequencer_index);
      for (uint8_t i = 0; i < TIMING_REGISTERS; ++i) r[i] = crtc_read(index_port, i);
    }
    port_out(index_port, crtc_index);
    if (vga) {
      decode_ega_vga(r, sequencer_1, port_in(MISC_OUTPUT_READ), true, timing);
      return TimingSource::registers;
    }
  }
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (ega_table_entry(&segment, &offset)) {
    copy_memory(segment, static_cast<uint16_t>(offset + EGA_ENTRY_CRTC), r, TIMING_REGISTERS);
    decode_ega_vga(r, memory_byte(segment, static_cast<uint16_t>(offset + EGA_ENTRY_SEQUENCER_1)),
                   memory_byte(segment, static_cast<uint16_t>(offset + EGA_ENTRY_MISC_OUTPUT)), false, timing);
    return TimingSource::ega_table;
  }
  if (!video_parms_set(&segment, &offset)) return TimingSource::none;
  copy_memory(segment, offset, r, 10);
  decode_6845(r, kind, timing);
  return TimingSource::video_parms;
}
