// The standard video timings a measured mode is matched against. Each entry
// holds the facts it is built from; the line, character and vertical rates
// follow from them.
#pragma once

#include <string>
#include <vector>

struct StandardTiming {
  std::string name;           // short, for the table
  std::string used_by;        // the cards and BIOS modes that set it
  std::string source;         // where the facts are documented
  double crystal_hz;          // the oscillator the dot clock comes from
  unsigned clock_divisor;     // 2 where the card halves the dot clock
  unsigned dots_per_char;     // dots a character clock
  unsigned chars_per_line;    // character clocks a line, blanking included
  unsigned lines_per_frame;   // of the whole frame, both fields when interlaced
  bool interlaced;
  std::vector<unsigned> bios_modes;  // BIOS modes that set it; a tie-break only
  // The rates as the source states them, to its digits; empty where the
  // source gives only registers and clocks.
  std::string published_line_khz;
  std::string published_vertical_hz;  // the field rate when interlaced
};

// Every entry, in the order of preference when several fit equally well.
const std::vector<StandardTiming>& standard_timings();

// The rates that follow from an entry's facts, in Hz.
inline double char_clock_hz(const StandardTiming& s) {
  return s.crystal_hz / (s.clock_divisor * s.dots_per_char);
}
inline double line_rate_hz(const StandardTiming& s) { return char_clock_hz(s) / s.chars_per_line; }
// The rate of vertical retraces: the frame rate, or the field rate when
// interlaced (two retraces a frame: what the program's vertical phase measures).
inline double vertical_rate_hz(const StandardTiming& s) {
  return line_rate_hz(s) / s.lines_per_frame * (s.interlaced ? 2 : 1);
}
