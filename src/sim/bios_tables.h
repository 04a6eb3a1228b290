// The BIOS's video tables in the simulated PC's memory, where a program
// finds the register values a mode set programs: the 6845 video parameter
// table that interrupt vector 1Dh points to (the motherboard BIOS's, on
// every family), and the EGA BIOS's save pointer table with its video
// parameter table, reached through the dword at 0040:00A8.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/bios_data_area.h"
#include "sim/bios_modes.h"
#include "sim/family.h"

namespace sim {

constexpr uint32_t VECTOR_1D = 0x1D * 4;             // 0000:0074, the dword offset:segment
constexpr uint16_t VIDEO_PARMS_SEGMENT = 0xF000;     // where the IBM PC BIOS keeps it
constexpr uint16_t VIDEO_PARMS_OFFSET = 0xF0A4;
constexpr uint16_t EGA_ROM_SEGMENT = 0xC000;
constexpr uint16_t EGA_SAVE_POINTERS_OFFSET = 0x0200;  // seven dwords; the first: the parameter table
constexpr uint16_t EGA_PARMS_OFFSET = 0x0300;
constexpr unsigned EGA_PARMS_ENTRIES = 0x17;            // modes 0-10h, 0Fh and 10h over 64 KiB, 0*-3*
constexpr unsigned EGA_PARMS_ENTRY_SIZE = 64;

// BIOS data area bytes the EGA BIOS keeps.
constexpr uint16_t BDA_ROWS = 0x84;          // byte: text rows - 1
constexpr uint16_t BDA_CHAR_HEIGHT = 0x85;   // word: scan lines per character
constexpr uint16_t BDA_EGA_INFO = 0x87;      // byte: bits 5-6 video memory (0: 64 KiB)
constexpr uint16_t BDA_SAVE_POINTER = 0xA8;  // dword: offset, segment

// The 6845 table's four sets of 16 registers: 40x25, 80x25, graphics, monochrome.
constexpr unsigned VIDEO_PARMS_SETS = 4;
constexpr unsigned VIDEO_PARMS_SET_SIZE = 16;

class BiosMemory {
 public:
  // Without tables: the interrupt vectors all 0, nothing else.
  BiosMemory(Family family, bool tables);
  // 0xFF where no memory or table is modelled.
  uint8_t byte(uint32_t address) const;

 private:
  struct Region {
    uint32_t start;
    std::vector<uint8_t> bytes;
  };
  std::vector<Region> regions_;
};

// The EGA BIOS's part of the data area after a mode set (nothing on the
// other families): rows, character height, memory size, the save pointer.
void put_ega_data(Family family, const BiosMode& entry, BiosDataArea* bda);

}  // namespace sim
