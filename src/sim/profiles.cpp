// Every BIOS mode of every family with its true values, as the front, the
// tests and the tools list them.
#include "sim/bios_modes.h"
#include "sim/machine.h"

namespace sim {

const std::vector<Profile>& profiles() {
  static const std::vector<Profile> all = [] {
    std::vector<Profile> list;
    for (const BiosMode& entry : bios_modes()) {
      const Signal& s = entry.signal;
      const double line = line_hz(s);
      list.push_back({entry.family, entry.mode, s.halved ? s.dot_hz / 2 : s.dot_hz, s.dots_per_char, s.r0,
                      chars_per_line(s), s.lines, line, line / lines_per_field(s), char_hz(s), signal_timing(s)});
    }
    return list;
  }();
  return all;
}

}  // namespace sim
