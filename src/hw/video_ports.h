// The video adapter's CRT controller and status port, and what the BIOS
// data area says about them.
#pragma once

#include <stdint.h>

#include "hw/pc_hw.h"

// CRT controller index ports; the data port is the next one.
constexpr uint16_t CRTC_COLOUR_INDEX = 0x3D4;
constexpr uint16_t CRTC_MONO_INDEX = 0x3B4;

// CRT controller registers.
constexpr uint8_t CRTC_HORIZONTAL_TOTAL = 0x00;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;
// Bit 7 of Vertical Retrace End write-protects registers 0x00-0x07 on a VGA.
constexpr uint8_t CRTC_PROTECT_0_TO_7 = 0x80;

// The EGA's and VGA's sequencer, and the miscellaneous output register
// (written at 0x3C2; only a VGA reads it, at 0x3CC). Sequencer register 1,
// clocking mode: bit 0 8-dot characters, bit 3 the dot clock halved.
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint8_t SEQUENCER_CLOCKING_MODE = 0x01;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;

// Status ports. Colour: bit 0 display disabled (horizontal or vertical
// blanking), bit 3 vertical retrace. Monochrome: bit 0 horizontal retrace,
// bit 7 vertical retrace on Hercules-class cards, low during retrace.
constexpr uint16_t STATUS_COLOUR = 0x3DA;
constexpr uint16_t STATUS_MONO = 0x3BA;
constexpr uint8_t STATUS_LINE_BIT = 0x01;
constexpr uint8_t STATUS_COLOUR_FRAME_BIT = 0x08;
constexpr uint8_t STATUS_MONO_FRAME_BIT = 0x80;

// BIOS data area, segment 0x40.
constexpr uint16_t BDA_VIDEO_MODE = 0x49;  // byte: the current video mode
constexpr uint16_t BDA_CRTC_BASE = 0x63;   // word: the CRT controller's index port

inline uint8_t crtc_read(uint16_t index_port, uint8_t reg) {
  port_out(index_port, reg);
  return port_in(static_cast<uint16_t>(index_port + 1));
}

inline void crtc_write(uint16_t index_port, uint8_t reg, uint8_t value) {
  port_out(index_port, reg);
  port_out(static_cast<uint16_t>(index_port + 1), value);
}
