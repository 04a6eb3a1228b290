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
// The CRT controller's registers as the family's BIOS programs them for the mode.
CrtcValues bios_crtc_values(const BiosMode& entry);
// The CRT controller's index port for a signal's status port: 0x3D4 or 0x3B4.
uint16_t crtc_port_for(const Signal& signal);

}  // namespace sim
