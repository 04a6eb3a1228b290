// The hardware's names for its ports, commands, registers and bits, spelled
// as the program spells them (src/hw/pit.h, src/hw/video_ports.h).
//
// They are defined here a second time on purpose: the simulator is the
// hardware's side of the bus, written from the hardware's documentation. If
// the program's copy of a value were wrong, a simulator that included it
// would agree with the mistake and every test would pass. The CRT
// controller's register indices stand in crtc.h under the same rule.
#pragma once

#include <cstdint>

namespace sim {

// 8253/8254 PIT.
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CHANNEL1 = 0x41;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t PIT_COMMAND = 0x43;
// Channel 0, low byte then high byte, mode 2, binary; and channel 0's latch.
constexpr uint8_t PIT_CH0_LOHI_MODE2 = 0x34;
constexpr uint8_t PIT_CH0_LATCH = 0x00;

// CRT controller index ports; the data port is the next one.
constexpr uint16_t CRTC_COLOUR_INDEX = 0x3D4;
constexpr uint16_t CRTC_MONO_INDEX = 0x3B4;
// In register 0x11 of a VGA: registers 0x00-0x07 ignore writes.
constexpr uint8_t CRTC_PROTECT_0_TO_7 = 0x80;

// Status ports and their bits. Colour: bit 0 display disabled, bit 3
// vertical retrace. Monochrome: bit 0 horizontal retrace, bit 7 vertical
// retrace on Hercules-class cards.
constexpr uint16_t STATUS_COLOUR = 0x3DA;
constexpr uint16_t STATUS_MONO = 0x3BA;
constexpr uint8_t STATUS_LINE_BIT = 0x01;
constexpr uint8_t STATUS_COLOUR_FRAME_BIT = 0x08;
constexpr uint8_t STATUS_MONO_FRAME_BIT = 0x80;

// The EGA's and VGA's sequencer (index, data) and miscellaneous output
// (written at 0x3C2, read at 0x3CC on a VGA).
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;

// BIOS data area, segment 0x40.
constexpr uint16_t BDA_VIDEO_MODE = 0x49;  // byte: the current video mode
constexpr uint16_t BDA_COLUMNS = 0x4A;     // word: text columns
constexpr uint16_t BDA_CRTC_BASE = 0x63;   // word: the CRT controller's index port

}  // namespace sim
