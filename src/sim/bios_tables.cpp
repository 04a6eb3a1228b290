#include "sim/bios_tables.h"

namespace sim {

namespace {

constexpr uint32_t physical(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

void put_word(std::vector<uint8_t>* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The 6845 sets as the BIOS modes program them: CGA modes 0, 2 and 4 and the
// MDA's mode 7 (a Hercules card in text mode is programmed from the same set).
std::vector<uint8_t> video_parms() {
  const BiosMode* sources[VIDEO_PARMS_SETS] = {find_bios_mode(Family::cga, 0x00), find_bios_mode(Family::cga, 0x02),
                                               find_bios_mode(Family::cga, 0x04), find_bios_mode(Family::mda, 0x07)};
  std::vector<uint8_t> bytes(VIDEO_PARMS_SETS * VIDEO_PARMS_SET_SIZE);
  for (unsigned set = 0; set < VIDEO_PARMS_SETS; ++set) {
    const CrtcValues values = bios_crtc_values(*sources[set]);
    for (unsigned r = 0; r < VIDEO_PARMS_SET_SIZE; ++r) bytes[set * VIDEO_PARMS_SET_SIZE + r] = values.value[r];
  }
  return bytes;
}

uint8_t char_height(const BiosMode& entry) { return entry.signal.vblank.start == 350 ? 14 : 8; }

// One 64-byte entry of the EGA's parameter table: columns, rows - 1,
// character height, regen length, sequencer registers 1-4, miscellaneous
// output, CRTC registers 0x00-0x18; the attribute and graphics registers
// are left 0.
void put_ega_entry(std::vector<uint8_t>* bytes, unsigned index, const BiosMode& entry) {
  const size_t at = index * EGA_PARMS_ENTRY_SIZE;
  const Signal& s = entry.signal;
  (*bytes)[at + 0] = static_cast<uint8_t>(entry.columns);
  (*bytes)[at + 1] = 24;
  (*bytes)[at + 2] = char_height(entry);
  put_word(bytes, at + 3, 0x1000);
  (*bytes)[at + 5] = sequencer_clocking_mode(s);
  (*bytes)[at + 6] = 0x03;
  (*bytes)[at + 8] = 0x02;
  (*bytes)[at + 9] = misc_output(s);
  const CrtcValues values = bios_crtc_values(entry);
  for (unsigned r = 0; r <= 0x18; ++r) (*bytes)[at + 10 + r] = values.value[r];
}

// The EGA here drives a 350-line display: modes 0-3 come from the entries
// 0*-3* (13h-16h); entries 0-3 hold the 200-line timing a CGA monitor gets
// (the 200-line graphics modes' crystal and totals, 40 or 80 columns).
// Mode 10h over 64 KiB is entry 12h.
std::vector<uint8_t> ega_parms() {
  std::vector<uint8_t> bytes(EGA_PARMS_ENTRIES * EGA_PARMS_ENTRY_SIZE);
  for (const BiosMode& entry : bios_modes()) {
    if (entry.family != Family::ega) continue;
    if (entry.mode <= 0x03) {
      put_ega_entry(&bytes, 0x13 + entry.mode, entry);
      BiosMode cga_monitor = *find_bios_mode(Family::ega, entry.mode <= 0x01 ? 0x04 : 0x06);
      cga_monitor.columns = entry.columns;
      put_ega_entry(&bytes, entry.mode, cga_monitor);
    } else {
      put_ega_entry(&bytes, entry.mode, entry);
      if (entry.mode == 0x10) put_ega_entry(&bytes, 0x12, entry);
    }
  }
  return bytes;
}

}  // namespace

BiosMemory::BiosMemory(Family family, bool tables) {
  std::vector<uint8_t> vectors(0x400);
  if (!tables) {
    regions_.push_back({0, vectors});
    return;
  }
  put_word(&vectors, VECTOR_1D, VIDEO_PARMS_OFFSET);
  put_word(&vectors, VECTOR_1D + 2, VIDEO_PARMS_SEGMENT);
  regions_.push_back({0, vectors});
  regions_.push_back({physical(VIDEO_PARMS_SEGMENT, VIDEO_PARMS_OFFSET), video_parms()});
  if (family == Family::ega) {
    std::vector<uint8_t> save_pointers(7 * 4);
    put_word(&save_pointers, 0, EGA_PARMS_OFFSET);
    put_word(&save_pointers, 2, EGA_ROM_SEGMENT);
    regions_.push_back({physical(EGA_ROM_SEGMENT, EGA_SAVE_POINTERS_OFFSET), save_pointers});
    regions_.push_back({physical(EGA_ROM_SEGMENT, EGA_PARMS_OFFSET), ega_parms()});
  }
}

uint8_t BiosMemory::byte(uint32_t address) const {
  for (const Region& region : regions_) {
    if (address >= region.start && address - region.start < region.bytes.size()) {
      return region.bytes[address - region.start];
    }
  }
  return 0xFF;
}

void put_ega_data(Family family, const BiosMode& entry, BiosDataArea* bda) {
  if (family != Family::ega) return;
  bda->put_byte(BDA_ROWS, 24);
  bda->put_word(BDA_CHAR_HEIGHT, char_height(entry));
  bda->put_byte(BDA_EGA_INFO, 0x60);  // 256 KiB
  bda->put_word(BDA_SAVE_POINTER, EGA_SAVE_POINTERS_OFFSET);
  bda->put_word(BDA_SAVE_POINTER + 2, EGA_ROM_SEGMENT);
}

}  // namespace sim
