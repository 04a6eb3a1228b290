// The timing of QEMU's VGA with its precise retrace model, from the
// registers, as QEMU computes it; not the timing of a real VGA:
// - the dot clock is chosen by misc output bits 3:2 from 25.175 MHz, 28.322 MHz,
//   25.175 MHz, 25.175 MHz;
// - a character is 8 dots when misc output bit 0 is set, else 9. Bit 0 is the
//   I/O address select, so every colour mode counts as 8 dots wide, and the
//   sequencer's 8/9-dot bit (SR01 bit 0) plays no part;
// - the character period is cut to whole nanoseconds;
// - a line is CR00 + 5 characters, twice that when SR01 bit 3 halves the dot
//   clock (so CR00 + 5 of the halved character clock, as on a real VGA);
//   a frame is the vertical total + 2 lines.
// Status bit 0 is set only inside the horizontal sync window (CR04 to CR05,
// about 0.85 us in mode 3), and not at all during vertical retrace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct VgaRegisters {
  std::uint8_t misc;  // misc output
  std::uint8_t sr01;  // sequencer clocking mode
  std::uint8_t cr00;  // Horizontal Total
  std::uint8_t cr06;  // Vertical Total, low 8 bits
  std::uint8_t cr07;  // overflow: bit 0 is Vertical Total bit 8, bit 5 bit 9
  // The rest of the timing: display end, horizontal retrace start and end,
  // vertical retrace start and end, vertical display end.
  std::uint8_t cr01, cr04, cr05, cr10, cr11, cr12;
};

// Characters per second at the undivided dot clock, the unit of QEMU's raster.
inline double qemu_char_rate(const VgaRegisters& r) {
  constexpr std::int64_t dot_clocks_hz[4] = {25175000, 28322000, 25175000, 25175000};
  const std::int64_t dots = (r.misc & 0x01) ? 8 : 9;
  const std::int64_t chars_per_second = dot_clocks_hz[(r.misc >> 2) & 3] / dots;
  const std::int64_t char_period_ns = 1000000000 / chars_per_second;
  return 1e9 / static_cast<double>(char_period_ns);
}

// The character clock that the CRT controller counts: half the rate above
// when SR01 bit 3 halves the dot clock.
inline double qemu_object_rate(const VgaRegisters& r) {
  return qemu_char_rate(r) / ((r.sr01 & 0x08) ? 2 : 1);
}

inline std::uint32_t qemu_objects_per_line(const VgaRegisters& r) { return r.cr00 + 5u; }

inline std::uint32_t qemu_lines_per_frame(const VgaRegisters& r) {
  const std::uint32_t total = r.cr06 | (r.cr07 & 0x01u) << 8 | (r.cr07 & 0x20u) << 4;
  return total + 2;
}

inline double qemu_line_rate(const VgaRegisters& r) {
  return qemu_object_rate(r) / qemu_objects_per_line(r);
}

inline double qemu_frame_rate(const VgaRegisters& r) {
  return qemu_line_rate(r) / qemu_lines_per_frame(r);
}

// The registers that SeaBIOS's VGA BIOS sets for the modes the checks use.
struct VgaMode {
  int number;
  VgaRegisters registers;
};

inline constexpr VgaMode MODE_03{0x03, {0x67, 0x00, 0x5F, 0xBF, 0x1F, 0x4F, 0x55, 0x81, 0x9C, 0x8E, 0x8F}};
inline constexpr VgaMode MODE_0D{0x0D, {0x63, 0x09, 0x2D, 0xBF, 0x1F, 0x27, 0x2B, 0x80, 0x9C, 0x8E, 0x8F}};
inline constexpr VgaMode MODE_0E{0x0E, {0x63, 0x01, 0x5F, 0xBF, 0x1F, 0x4F, 0x54, 0x80, 0x9C, 0x8E, 0x8F}};
inline constexpr VgaMode MODE_12{0x12, {0xE3, 0x01, 0x5F, 0x0B, 0x3E, 0x4F, 0x54, 0x80, 0xEA, 0x8C, 0xDF}};
inline constexpr VgaMode MODE_13{0x13, {0x63, 0x01, 0x5F, 0xBF, 0x1F, 0x4F, 0x54, 0x80, 0x9C, 0x8E, 0x8F}};

// The line the program prints for these registers, as a VGA counts them:
// 8 or 9 dots a character by SR01 bit 0 (QEMU's raster counts 8 in every
// colour mode, which the measured clock shows and the line does not), the
// retrace ends where the counter next matches the end register's low 5
// (horizontal) or 4 (vertical) bits, the polarities from misc bits 6 and 7.
inline std::string vga_timing_line(const VgaRegisters& r) {
  const unsigned dots = (r.sr01 & 0x01) ? 8 : 9;
  const unsigned chars = qemu_objects_per_line(r), lines = qemu_lines_per_frame(r);
  const unsigned active = r.cr01 + 1u;
  const unsigned hs = r.cr04, he = hs + ((r.cr05 - hs) & 0x1Fu ? (r.cr05 - hs) & 0x1Fu : 32u);
  const unsigned active_lines = (r.cr12 | (r.cr07 & 0x02u) << 7 | (r.cr07 & 0x40u) << 3) + 1u;
  const unsigned vs = r.cr10 | (r.cr07 & 0x04u) << 6 | (r.cr07 & 0x80u) << 2;
  const unsigned ve = vs + ((r.cr11 - vs) & 0x0Fu ? (r.cr11 - vs) & 0x0Fu : 16u);
  char text[200];
  std::snprintf(text, sizeof text,
                "Timing: %ux%u active, line %u dots: front %u sync %u back %u, frame %u lines: front %u sync %u "
                "back %u, %chsync %cvsync.",
                active * dots, active_lines, chars * dots, (hs - active) * dots, (he - hs) * dots,
                (chars - he) * dots, lines, vs - active_lines, ve - vs, lines - ve, (r.misc & 0x40) ? '-' : '+',
                (r.misc & 0x80) ? '-' : '+');
  return text;
}
