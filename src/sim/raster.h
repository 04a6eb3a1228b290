// The CRT controller's raster, worked out from the clock: which line and
// which character position the beam is at, and what the status port shows.
//
// Time is integer picoseconds. A dot lasts halving * 10^12 / dot_hz ps, which
// is rarely whole, so every boundary is kept as an exact fraction: the first
// whole picosecond at or after it (ceil) and how far that lies past it, in
// units of 1 / dot_hz ps. Nothing is rounded, so nothing drifts.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/names.h"

namespace sim {

// How register 0x00 counts: character clocks per line = R0 + 1 on the 6845
// (MDA, Hercules, CGA), R0 + 2 on the EGA, R0 + 5 on the VGA.
enum class CharRule : uint8_t { crtc6845, ega, vga };

// Which signal bit 0 of the status port follows.
enum class LineSource : uint8_t {
  blanking,    // colour port: display disabled (horizontal or vertical blanking)
  hretrace,    // monochrome port: horizontal retrace (sync)
};

constexpr uint16_t WINDOW_TO_LINE_END = 0xFFFF;  // a horizontal window that ends where the line ends

// [start, end): character positions within a line, or lines within a field.
struct Window {
  uint16_t start;
  uint16_t end;
};

struct Signal {
  uint32_t dot_hz;        // crystal
  bool halved;            // the sequencer divides the dot clock by 2
  uint8_t dots_per_char;
  uint8_t r0;             // Horizontal Total register
  CharRule rule;
  uint16_t lines;         // lines per field (N); a frame of two fields is 2N + 1 when interlaced
  bool interlaced;        // fields of N + 1/2 lines
  Window hblank, hretrace;   // characters
  Window vblank, vretrace;   // lines of a field
  uint16_t status_port;      // STATUS_COLOUR or STATUS_MONO
  LineSource line_source;
  uint8_t frame_mask;        // the status bit that shows vertical retrace; 0: none changes
  bool line_high;            // bit 0 reads 1 inside its window
  bool frame_high;           // the frame bit reads 1 during vertical retrace
  bool hsync_negative;       // the sync pulses on the monitor's connector are low-going
  bool vsync_negative;
};

unsigned chars_per_line(CharRule rule, uint8_t r0);
unsigned chars_per_line(const Signal& signal);
// The dot clock the characters are counted at, in Hz, as a fraction: dot_hz / (halved ? 2 : 1).
double char_hz(const Signal& signal);
double line_hz(const Signal& signal);
double lines_per_field(const Signal& signal);

class Raster {
 public:
  // Line 0 of field 0 begins at at_ps.
  void start(const Signal& signal, uint64_t at_ps);
  // Register 0x00 written at now_ps: the line in progress keeps its length,
  // the next one is counted with the new value.
  void write_r0(uint8_t r0, uint64_t now_ps);
  // The status byte at t (never earlier than the last call), and the time
  // from which it may differ.
  uint8_t status_at(uint64_t t, uint64_t* valid_until_ps);
  // What the signal is now (r0 as last written).
  const Signal& signal() const { return pending_ ? pending_signal_ : signal_; }

 private:
  struct Step {  // a length of len dots: len * unit = whole * dot_hz + part
    uint64_t whole;
    uint64_t part;
  };
  // The status runs of a line of one vertical kind: its segments with the
  // status they show there, neighbours of the same status joined.
  struct Runs {
    unsigned count;
    Step step[8];
    uint8_t status[8];
  };
  // A line's vertical kind: bit 0 and 1 vertical blanking in its first and
  // second half, bit 2 and 3 vertical retrace.
  static constexpr unsigned LINE_KINDS = 16;

  void lay_out();
  void lay_out_runs();
  void add_step(Step step);
  Step sum(Step a, Step b) const;
  void enter_line();
  void next_run();
  // Out of line, as they are rare: so that status_at stays small.
  [[gnu::noinline]] void take_pending();  // the new register 0x00 at a line's start
  [[gnu::noinline]] void skip_lines(uint64_t t);
  uint8_t segment_status(unsigned seg, unsigned kind) const;
  unsigned line_kind(uint32_t line) const;

  Signal signal_{};
  Signal pending_signal_{};
  bool pending_ = false;

  // The layout of one line: the dot positions where the status may change.
  uint64_t unit_ = 0;          // 10^12 ps-Hz per dot, doubled when halved
  uint32_t line_dots_ = 0;
  uint32_t frame_lines_ = 0;   // N, or 2N + 1 interlaced
  uint64_t line_ps_ = 0;       // a line's length, rounded down
  unsigned segments_ = 0;
  uint32_t seg_start_[8] = {};
  bool seg_second_half_[8] = {};
  bool seg_hblank_[8] = {};
  bool seg_hretrace_[8] = {};
  Step seg_step_[8] = {};
  Runs runs_[LINE_KINDS] = {};
  std::vector<uint8_t> kind_of_line_;  // for each line of the frame; set by start()

  // Where the beam is: line, run, and that run's start and end.
  uint32_t line_ = 0;
  const Runs* line_runs_ = nullptr;
  unsigned run_ = 0;
  uint64_t start_ps_ = 0, start_rem_ = 0;  // exact start = start_ps - start_rem / dot_hz
  uint64_t end_ps_ = 0, end_rem_ = 0;
  uint8_t status_ = 0;
};

}  // namespace sim
