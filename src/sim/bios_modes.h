// The BIOS video modes of each adapter family, as their BIOSes program the
// CRT controller: dot clock, character width, Horizontal Total, the
// horizontal and vertical windows, and where the controller answers.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/crtc.h"
#include "sim/family.h"
#include "sim/raster.h"

namespace sim {

struct BiosMode {
  Family family;
  uint8_t mode;
  Signal signal;
  uint16_t columns;  // text columns or character cells across, for the BIOS data area
};

// Every mode of every family, in family then mode order.
const std::vector<BiosMode>& bios_modes();
// nullptr when the family's BIOS does not set that mode.
const BiosMode* find_bios_mode(Family family, uint8_t mode);
// The CRT controller's registers that give a signal: what the family's BIOS
// programs for a BIOS mode, or a program for a signal of its own.
CrtcValues crtc_values(const Signal& signal, Family family, uint8_t mode);
CrtcValues bios_crtc_values(const BiosMode& entry);
// Sequencer register 1 (clocking mode): bit 0 set for 8-dot characters,
// bit 3 the dot clock halved.
uint8_t sequencer_clocking_mode(const Signal& signal);
// The EGA's and VGA's miscellaneous output register: the crystal (bits 2-3),
// the sync polarities (bit 6 horizontal, bit 7 vertical: 1 for negative).
uint8_t misc_output(const Signal& signal);
// The CRT controller's index port for a signal's status port: 0x3D4 or 0x3B4.
uint16_t crtc_port_for(const Signal& signal);

}  // namespace sim
