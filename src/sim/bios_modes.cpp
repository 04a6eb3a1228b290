#include "sim/bios_modes.h"

#include "sim/names.h"

namespace sim {

namespace {

// Crystals, in Hz.
constexpr uint32_t CGA_HZ = 14'318'180;   // 4 x the NTSC colour burst
constexpr uint32_t MDA_HZ = 16'257'000;   // also the EGA's high clock
constexpr uint32_t HERCULES_HZ = 16'000'000;
constexpr uint32_t VGA_25_HZ = 25'175'000;
constexpr uint32_t VGA_28_HZ = 28'322'000;

constexpr Window TO_END(uint16_t start) { return {start, WINDOW_TO_LINE_END}; }

// Colour port: bit 0 is high whenever the display is disabled, so the
// blanking window runs from the last displayed character to the line's end
// and from the last displayed line to the field's end.
// The character rule is the family's; add() sets it.
Signal colour(uint32_t dot_hz, bool halved, uint8_t dots, uint8_t r0, uint16_t displayed, Window hretrace, uint16_t lines, uint16_t displayed_lines,
              Window vretrace) {
  return {dot_hz, halved, dots, r0, CharRule::crtc6845, lines, false, TO_END(displayed), hretrace,
          {displayed_lines, lines}, vretrace, STATUS_COLOUR, LineSource::blanking, 0x08,
          true, true, false, false};
}

// The sync polarities a card puts on its connector. The MDA and Hercules
// cards give positive horizontal and negative vertical drive, the CGA both
// positive. The EGA and VGA choose them by bits 6 and 7 of the miscellaneous
// output register, and their BIOSes tell the monitor the mode by them: EGA
// 350 lines +h -v, 200 lines +h +v; VGA 350 lines +h -v, 400 lines -h +v,
// 480 lines -h -v.
Signal with_sync(Signal signal, bool hsync_negative, bool vsync_negative) {
  signal.hsync_negative = hsync_negative;
  signal.vsync_negative = vsync_negative;
  return signal;
}

// The 6845 monochrome text mode: 80 of 98 characters shown, horizontal
// sync from character 82 for 15 characters; 25 rows of 14 lines shown of
// 26 rows plus 6 lines (370), vertical sync a fixed 16 lines from line 350.
Signal mono_text(uint32_t dot_hz, uint8_t frame_mask) {
  return {dot_hz, false, 9, 0x61, CharRule::crtc6845, 370, false, TO_END(80), {82, 97},
          {350, 370}, {350, 366}, STATUS_MONO, LineSource::hretrace, frame_mask,
          true, false,  // Hercules: bit 7 is low during vertical retrace
          false, true};
}

// CGA: 32 rows of 8 lines (or 128 of 2) plus 6 = 262 lines, 200 shown,
// vertical sync a fixed 16 lines from line 224.
Signal cga(bool halved, uint8_t dots, uint8_t r0, uint16_t displayed, Window hretrace) {
  return colour(CGA_HZ, halved, dots, r0, displayed, hretrace, 262, 200,
                {224, 240});
}

// EGA on a 350-line colour display: 366 lines, 350 shown, retrace 350 to 362.
Signal ega_350(bool halved, uint8_t r0, uint16_t displayed, Window hretrace) {
  return with_sync(colour(MDA_HZ, halved, 8, r0, displayed, hretrace, 366, 350, {350, 363}), false, true);
}

// EGA 200-line modes at 14.318 MHz: 262 lines, 200 shown, retrace 225 to 227.
Signal ega_200(bool halved, uint8_t r0, uint16_t displayed, Window hretrace) {
  return colour(CGA_HZ, halved, 8, r0, displayed, hretrace, 262, 200, {225, 228});
}

// VGA: 449 lines (400 shown, retrace 412-413) or 525 (480 shown, retrace
// 490-491); 350-line modes show 350 of 449 with retrace at 387-388.
Signal vga(uint32_t dot_hz, bool halved, uint8_t dots, uint8_t r0, uint16_t lines,
           uint16_t displayed_lines, Window vretrace) {
  const bool wide = r0 == 0x5F;
  const uint16_t displayed = wide ? 80 : 40;
  // The BIOS starts the 80-column text modes' horizontal retrace a character
  // later (55h, ending at 1 of the 5-bit count) than its 8-dot graphics modes
  // (54h, ending at 0); 40-column modes retrace from 2Bh to the line's end.
  const Window hretrace = wide ? (dots == 9 ? Window{85, 97} : Window{84, 96}) : TO_END(43);
  return with_sync(colour(dot_hz, halved, dots, r0, displayed, hretrace, lines, displayed_lines, vretrace),
                   displayed_lines != 350, displayed_lines != 400);
}

Signal vga_400(uint32_t dot_hz, bool halved, uint8_t dots, uint8_t r0) {
  return vga(dot_hz, halved, dots, r0, 449, 400, {412, 414});
}

Signal vga_350(uint32_t dot_hz, bool halved, uint8_t dots, uint8_t r0) {
  return vga(dot_hz, halved, dots, r0, 449, 350, {387, 389});
}

// The VGA's monochrome modes answer at 0x3BA with the colour port's bits:
// bit 0 display disabled, bit 3 vertical retrace; bit 7 stays 0.
Signal at_mono_port(Signal signal) {
  signal.status_port = STATUS_MONO;
  return signal;
}

std::vector<BiosMode> make_modes() {
  std::vector<BiosMode> modes;
  auto add = [&modes](Family family, uint8_t mode, Signal signal, uint16_t columns) {
    signal.rule = traits(family).rule;
    modes.push_back({family, mode, signal, columns});
  };
  // MDA: horizontal drive on bit 0, no vertical retrace bit.
  add(Family::mda, 0x07, mono_text(MDA_HZ, 0x00), 80);
  add(Family::hercules, 0x07, mono_text(HERCULES_HZ, 0x80), 80);

  // CGA: 40 columns and 320-wide graphics count 8-dot characters at
  // 7.16 MHz; 80 columns at 14.32 MHz; 640-wide graphics 16 dots at 14.32 MHz.
  const Signal cga_40 = cga(true, 8, 0x38, 40, {45, 55});
  const Signal cga_80 = cga(false, 8, 0x71, 80, {90, 100});
  add(Family::cga, 0x00, cga_40, 40);
  add(Family::cga, 0x01, cga_40, 40);
  add(Family::cga, 0x02, cga_80, 80);
  add(Family::cga, 0x03, cga_80, 80);
  add(Family::cga, 0x04, cga_40, 40);
  add(Family::cga, 0x05, cga_40, 40);
  add(Family::cga, 0x06, cga(false, 16, 0x38, 40, {45, 55}), 80);

  // EGA with a 350-line colour display: text at 16.257 MHz (halved for 40
  // columns), the 200-line graphics modes at 14.318 MHz as on the CGA.
  const Signal ega_40 = ega_350(true, 0x2D, 40, {41, 46});
  const Signal ega_80 = ega_350(false, 0x5B, 80, {81, 91});
  add(Family::ega, 0x00, ega_40, 40);
  add(Family::ega, 0x01, ega_40, 40);
  add(Family::ega, 0x02, ega_80, 80);
  add(Family::ega, 0x03, ega_80, 80);
  add(Family::ega, 0x04, ega_200(true, 0x37, 40, {48, 52}), 40);
  add(Family::ega, 0x05, ega_200(true, 0x37, 40, {48, 52}), 40);
  add(Family::ega, 0x06, ega_200(false, 0x70, 80, {94, 102}), 80);
  add(Family::ega, 0x0D, ega_200(true, 0x37, 40, {49, 53}), 40);
  add(Family::ega, 0x0E, ega_200(false, 0x70, 80, {94, 102}), 80);
  add(Family::ega, 0x10, ega_350(false, 0x5B, 80, TO_END(82)), 80);

  // VGA: text at 28.322 MHz with 9-dot characters (halved for 40 columns),
  // graphics at 25.175 MHz with 8 dots; 200-line modes scan each line twice.
  const Signal vga_40 = vga_400(VGA_28_HZ, true, 9, 0x2D);
  const Signal vga_80 = vga_400(VGA_28_HZ, false, 9, 0x5F);
  const Signal vga_320 = vga_400(VGA_25_HZ, true, 8, 0x2D);
  const Signal vga_640 = vga_400(VGA_25_HZ, false, 8, 0x5F);
  add(Family::vga, 0x00, vga_40, 40);
  add(Family::vga, 0x01, vga_40, 40);
  add(Family::vga, 0x02, vga_80, 80);
  add(Family::vga, 0x03, vga_80, 80);
  add(Family::vga, 0x04, vga_320, 40);
  add(Family::vga, 0x05, vga_320, 40);
  add(Family::vga, 0x06, vga_640, 80);
  add(Family::vga, 0x07, at_mono_port(vga_80), 80);
  add(Family::vga, 0x0D, vga_320, 40);
  add(Family::vga, 0x0E, vga_640, 80);
  // Mode 0Fh, 350-line monochrome graphics, is a monochrome mode like mode 7:
  // the controller moves to 0x3B4 and 0x3BA has no vertical retrace bit.
  add(Family::vga, 0x0F, at_mono_port(vga_350(VGA_25_HZ, false, 8, 0x5F)), 80);
  add(Family::vga, 0x10, vga_350(VGA_25_HZ, false, 8, 0x5F), 80);
  add(Family::vga, 0x11, vga(VGA_25_HZ, false, 8, 0x5F, 525, 480, {490, 492}), 80);
  add(Family::vga, 0x12, vga(VGA_25_HZ, false, 8, 0x5F, 525, 480, {490, 492}), 80);
  add(Family::vga, 0x13, vga_640, 40);
  return modes;
}

}  // namespace

const std::vector<BiosMode>& bios_modes() {
  static const std::vector<BiosMode> modes = make_modes();
  return modes;
}

const BiosMode* find_bios_mode(Family family, uint8_t mode) {
  for (const BiosMode& entry : bios_modes()) {
    if (entry.family == family && entry.mode == mode) return &entry;
  }
  return nullptr;
}

namespace {

// The 6845's rows: the CGA's text modes have rows of 8 lines, its graphics
// modes (4 to 6) rows of 2, the MDA's text rows of 14. Every BIOS mode's frame
// ends with 6 lines of vertical total adjust (R5).
constexpr unsigned ROW_ADJUST_LINES = 6;

unsigned row_lines(const Signal& s, uint8_t mode) {
  if (s.status_port == STATUS_MONO) return 14;
  return mode >= 0x04 && mode <= 0x06 ? 2 : 8;
}

unsigned horizontal_end(const Signal& s, Window w) {
  return w.end == WINDOW_TO_LINE_END ? chars_per_line(s) : w.end;
}

// R0-R11 of a 6845: total, displayed and sync position in characters, the
// sync width (low 4 bits; the vertical sync is a fixed 16 lines), and the
// vertical counts in rows of R9 + 1 lines.
void put_6845(const Signal& s, uint8_t mode, CrtcValues* regs) {
  const unsigned rows = row_lines(s, mode);
  regs->value[0x01] = static_cast<uint8_t>(s.hblank.start);
  regs->value[0x02] = static_cast<uint8_t>(s.hretrace.start);
  regs->value[0x03] = static_cast<uint8_t>((horizontal_end(s, s.hretrace) - s.hretrace.start) & 0x0F);
  regs->value[0x04] = static_cast<uint8_t>((s.lines - ROW_ADJUST_LINES) / rows - 1);
  regs->value[0x05] = static_cast<uint8_t>(ROW_ADJUST_LINES);
  regs->value[0x06] = static_cast<uint8_t>(s.vblank.start / rows);
  regs->value[0x07] = static_cast<uint8_t>(s.vretrace.start / rows);
  regs->value[0x08] = s.interlaced ? 0x03 : 0x02;  // bit 0: interlaced sync
  regs->value[0x09] = static_cast<uint8_t>(rows - 1);
  regs->value[0x0A] = static_cast<uint8_t>(rows - 2);  // the cursor's lines
  regs->value[0x0B] = static_cast<uint8_t>(rows - 1);
}

// The EGA's and VGA's registers count characters and lines from 0: display
// end, blanking and retrace starts, the ends as their low 5 (horizontal) or
// 4 (vertical) bits; the vertical counts' bits 8 and 9 in the overflow.
void put_ega_vga(const Signal& s, CrtcValues* regs) {
  const unsigned blank_end = horizontal_end(s, s.hblank), retrace_end = horizontal_end(s, s.hretrace);
  regs->value[CRTC_HORIZONTAL_DISPLAY_END] = static_cast<uint8_t>(s.hblank.start - 1);
  regs->value[CRTC_START_HORIZONTAL_BLANKING] = static_cast<uint8_t>(s.hblank.start);
  // Bit 7 set: the compatible read of the light pen registers.
  regs->value[0x03] = static_cast<uint8_t>(0x80 | (blank_end & 0x1F));
  regs->value[CRTC_START_HORIZONTAL_RETRACE] = static_cast<uint8_t>(s.hretrace.start);
  regs->value[0x05] = static_cast<uint8_t>((blank_end & 0x20) << 2 | (retrace_end & 0x1F));
  const unsigned total = s.lines - 2u, display_end = s.vblank.start - 1u, retrace = s.vretrace.start;
  regs->value[CRTC_VERTICAL_TOTAL] = static_cast<uint8_t>(total);
  // Overflow: bits 8 and 9 of the vertical counts; bit 4 is bit 8 of the line compare (0x3FF).
  regs->value[CRTC_OVERFLOW] = static_cast<uint8_t>(
      (total >> 8 & 1) | (display_end >> 7 & 2) | (retrace >> 6 & 4) | (display_end >> 5 & 8) | 0x10 |
      (total >> 4 & 0x20) | (display_end >> 3 & 0x40) | (retrace >> 2 & 0x80));
  regs->value[0x09] = 0x40;  // bit 6: bit 9 of the line compare
  regs->value[CRTC_VERTICAL_RETRACE_START] = static_cast<uint8_t>(retrace);
  regs->value[CRTC_VERTICAL_RETRACE_END] = static_cast<uint8_t>(s.vretrace.end & 0x0F);
  regs->value[CRTC_VERTICAL_DISPLAY_END] = static_cast<uint8_t>(display_end);
  regs->value[0x15] = static_cast<uint8_t>(display_end);
  regs->value[0x16] = static_cast<uint8_t>(s.vblank.end);
  regs->value[CRTC_MODE_CONTROL] = 0xA3;  // bit 2 clear: the vertical counts step every line
  regs->value[0x18] = 0xFF;
}

}  // namespace

CrtcValues crtc_values(const Signal& s, Family family, uint8_t mode) {
  CrtcValues regs{};
  regs.value[CRTC_HORIZONTAL_TOTAL] = s.r0;
  if (s.rule == CharRule::crtc6845) {
    put_6845(s, mode, &regs);
  } else {
    put_ega_vga(s, &regs);
  }
  // The VGA BIOS leaves registers 0x00-0x07 protected after every mode set.
  if (traits(family).protect_lock) regs.value[CRTC_VERTICAL_RETRACE_END] |= CRTC_PROTECT_0_TO_7;
  return regs;
}

CrtcValues bios_crtc_values(const BiosMode& entry) { return crtc_values(entry.signal, entry.family, entry.mode); }

uint8_t sequencer_clocking_mode(const Signal& s) {
  return static_cast<uint8_t>((s.halved ? 0x08 : 0x00) | (s.dots_per_char == 8 ? 0x01 : 0x00));
}

uint8_t misc_output(const Signal& s) {
  // Bits 2-3: 00 the 25.175 (VGA) or 14.318 MHz (EGA) crystal, 01 the 28.322
  // or 16.257 MHz one, 10 a card's own; bit 5 the odd/even page, bit 1 the
  // RAM enable, bit 0 the controller at 0x3D4.
  uint8_t clock = 0x08;
  if (s.dot_hz == VGA_25_HZ || s.dot_hz == CGA_HZ) clock = 0x00;
  if (s.dot_hz == VGA_28_HZ || s.dot_hz == MDA_HZ) clock = 0x04;
  return static_cast<uint8_t>((s.vsync_negative ? 0x80 : 0) | (s.hsync_negative ? 0x40 : 0) | 0x22 | clock |
                              (s.status_port == STATUS_COLOUR ? 0x01 : 0x00));
}

uint16_t crtc_port_for(const Signal& signal) {
  return signal.status_port == STATUS_MONO ? CRTC_MONO_INDEX : CRTC_COLOUR_INDEX;
}

}  // namespace sim
