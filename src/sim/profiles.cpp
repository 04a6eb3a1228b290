// The families and their BIOS modes as the rest of the world sees them.
#include <stdexcept>
#include <string>

#include "sim/bios_modes.h"
#include "sim/machine.h"

namespace sim {

const char* family_name(Family family) {
  switch (family) {
    case Family::mda: return "mda";
    case Family::hercules: return "hercules";
    case Family::cga: return "cga";
    case Family::ega: return "ega";
    case Family::vga: return "vga";
  }
  return "?";
}

Family parse_family(std::string_view name) {
  for (Family family : {Family::mda, Family::hercules, Family::cga, Family::ega, Family::vga}) {
    if (name == family_name(family)) return family;
  }
  throw std::invalid_argument("unknown adapter '" + std::string(name) + "' (mda, hercules, cga, ega or vga)");
}

uint8_t default_mode(Family family) {
  return family == Family::mda || family == Family::hercules ? 0x07 : 0x03;
}

bool mode_supported(Family family, uint8_t mode) { return find_bios_mode(family, mode) != nullptr; }

const std::vector<Profile>& profiles() {
  static const std::vector<Profile> all = [] {
    std::vector<Profile> list;
    for (const BiosMode& entry : bios_modes()) {
      const Signal& s = entry.signal;
      const double line = line_hz(s);
      list.push_back({entry.family, entry.mode, s.halved ? s.dot_hz / 2 : s.dot_hz, s.dots_per_char, s.r0,
                      chars_per_line(s), s.lines, line, line / lines_per_field(s), char_hz(s)});
    }
    return list;
  }();
  return all;
}

}  // namespace sim
