#include "sim/family.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "sim/bios_modes.h"

namespace sim {

namespace {

// 6845 (Motorola MC6845): R0-R17 (0x00-0x11); R0-R13 are write-only and
// the chip itself answers their reads with 0x00; R14-R15 (cursor) read
// back; R16-R17 are the light pen latch, read-only, 0 until a strobe.
// Characters per line R0 + 1. EGA: 0x00-0x18; 0x0C-0x0F read back (start
// address, cursor), 0x10-0x11 read the light pen latch, not the vertical
// retrace registers written there; the others are write-only and read what
// the bus holds, 0xFF with nothing driving it. R0 + 2. VGA: 0x00-0x18, all
// readable, and the index port; 0x00-0x07 locked by bit 7 of 0x11; R0 + 5.
// Only the VGA's sequencer and miscellaneous output read back; the EGA's
// are write-only, and the 6845 cards have neither.
constexpr FamilyTraits TRAITS[] = {
    /* mda */ {"mda", 0x07, 18, CrtcReads::mc6845, 0x00, false, true, CharRule::crtc6845, false},
    /* hercules */ {"hercules", 0x07, 18, CrtcReads::mc6845, 0x00, false, true, CharRule::crtc6845, false},
    /* cga */ {"cga", 0x03, 18, CrtcReads::mc6845, 0x00, false, true, CharRule::crtc6845, false},
    /* ega */ {"ega", 0x03, 25, CrtcReads::ega, 0xFF, false, false, CharRule::ega, false},
    /* vga */ {"vga", 0x03, 25, CrtcReads::all, 0xFF, true, false, CharRule::vga, true},
};

static_assert(std::size(TRAITS) == std::size(ALL_FAMILIES), "one row of traits per family");

}  // namespace

const FamilyTraits& traits(Family family) { return TRAITS[static_cast<unsigned>(family)]; }

const char* family_name(Family family) { return traits(family).name; }

std::string family_list() {
  std::string list;
  constexpr size_t count = std::size(ALL_FAMILIES);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " or " : ", ";
    list += family_name(ALL_FAMILIES[i]);
  }
  return list;
}

Family parse_family(std::string_view name) {
  for (Family family : ALL_FAMILIES) {
    if (name == family_name(family)) return family;
  }
  throw std::invalid_argument("unknown adapter '" + std::string(name) + "' (" + family_list() + ")");
}

uint8_t default_mode(Family family) { return traits(family).default_mode; }

bool mode_supported(Family family, uint8_t mode) { return find_bios_mode(family, mode) != nullptr; }

}  // namespace sim
