// The timing of a mode from the CRT controller's register values, as a VGA,
// an EGA or a 6845 counts them: the characters of a line and the lines of a
// field, active, to the start of sync and to its end, with the dots per
// character and the sync polarities.
#pragma once

#include <stdint.h>

// A figure the controller does not tell.
constexpr uint16_t TIMING_UNKNOWN = 0xFFFF;

struct ModeTiming {
  uint16_t chars, active_chars, hsync_start, hsync_end;  // characters of a line, from the first active one
  uint16_t lines, active_lines, vsync_start, vsync_end;  // lines of a field, from the first active one
  uint8_t dots_per_char;                                 // 0: not known
  bool interlaced;                                       // a frame is two fields of lines + 1/2
  char hsync, vsync;                                     // '+' or '-' (the pulse's sense), 0 not known
};

// The EGA (R0 + 2 characters a line) and VGA (R0 + 5, and bit 9 of each
// vertical count in the overflow) count the same way otherwise: display end
// + 1 characters and lines shown, vertical total + 2 lines, horizontal
// retrace end in 5 bits, vertical in 4; mode control bit 2 steps the
// vertical counts every second line. Sequencer register 1 bit 0 chooses
// 8-dot characters, the miscellaneous output's bits 6 and 7 make the
// horizontal and vertical sync negative.
// registers: 0x00-0x17.
void decode_ega_vga(const uint8_t* registers, uint8_t sequencer_1, uint8_t misc, bool vga, ModeTiming* timing);

// A 6845's R0-R9: R0 + 1 characters a line, R1 shown, sync from R2 for R3's
// low 4 bits (0: 16); rows of R9 + 1 lines, R4 + 1 of them and R5 lines
// more, R6 rows shown, vertical sync from row R7 for a fixed 16 lines; R8
// bit 0 interlaced. The cards' own facts: an MDA or Hercules card shows 9-dot
// characters and gives positive horizontal and negative vertical sync; a CGA
// 8-dot characters (16 in 640-wide graphics, mode 6) and both positive.
// registers: R0-R9; monochrome: an MDA or Hercules card; mode: the BIOS
// video mode, for the CGA's 16-dot
// characters.
void decode_6845(const uint8_t* registers, bool monochrome, uint8_t mode, ModeTiming* timing);

