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

struct VgaRegisters {
  std::uint8_t misc;  // misc output
  std::uint8_t sr01;  // sequencer clocking mode
  std::uint8_t cr00;  // Horizontal Total
  std::uint8_t cr06;  // Vertical Total, low 8 bits
  std::uint8_t cr07;  // overflow: bit 0 is Vertical Total bit 8, bit 5 bit 9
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

inline constexpr VgaMode MODE_03{0x03, {0x67, 0x00, 0x5F, 0xBF, 0x1F}};
inline constexpr VgaMode MODE_0D{0x0D, {0x63, 0x09, 0x2D, 0xBF, 0x1F}};
inline constexpr VgaMode MODE_0E{0x0E, {0x63, 0x01, 0x5F, 0xBF, 0x1F}};
inline constexpr VgaMode MODE_12{0x12, {0xE3, 0x01, 0x5F, 0x0B, 0x3E}};
inline constexpr VgaMode MODE_13{0x13, {0x63, 0x01, 0x5F, 0xBF, 0x1F}};
