// The adapter families the simulated PC can have, and what tells them apart.
// Everything that differs between families is in its row of traits; nothing
// else in the simulator asks which family it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/raster.h"

namespace sim {

enum class Family : uint8_t { mda, hercules, cga, ega, vga };

// Every family, in the order of the lists the user sees.
constexpr Family ALL_FAMILIES[] = {Family::mda, Family::hercules, Family::cga, Family::ega, Family::vga};

// Which of the CRT controller's registers a read of the data port answers
// with what they hold; the others are write-only.
enum class CrtcReads : uint8_t {
  mc6845,  // R14-R15 (cursor) as written, R16-R17 the light pen latch
  ega,     // 0x0C-0x0F (start address, cursor) as written, 0x10-0x11 the light pen latch
  all,     // every register, and the index port (VGA)
};

struct FamilyTraits {
  const char* name;
  uint8_t default_mode;     // the BIOS mode at power-on
  uint8_t crtc_registers;   // indices 0 to crtc_registers - 1 exist
  CrtcReads reads;
  uint8_t write_only_reads; // what a write-only register and the index port read by default
  bool protect_lock;        // bit 7 of register 0x11 locks registers 0x00-0x07
  bool light_pen_read_only; // writes to 0x10-0x11 go nowhere (the 6845's R16-R17)
  CharRule rule;            // character clocks per line from register 0x00
  bool sequencer_reads;     // the sequencer (0x3C4/0x3C5) and misc output (read at 0x3CC) read back
};

const FamilyTraits& traits(Family family);

const char* family_name(Family family);
// "mda", "hercules", "cga", "ega", "vga"; throws std::invalid_argument.
Family parse_family(std::string_view name);
// The names of all families, as "mda, hercules, cga, ega or vga".
std::string family_list();
// The BIOS mode a family starts in: 7 for the monochrome cards, else 3.
uint8_t default_mode(Family family);
// True when the family's BIOS sets this mode.
bool mode_supported(Family family, uint8_t mode);

}  // namespace sim
