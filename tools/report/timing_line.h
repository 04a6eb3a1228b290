// The run's "Timing:" line: the active area, the front porch, sync and back
// porch of a line (in dots) and of a frame (in lines), and the two sync
// polarities, as the controller runs them. Each number may be "-", not known.
#pragma once

#include <optional>
#include <string>

// One axis: a line counted in dots, or a frame counted in lines. Front and
// back are counted from the end and to the start of the active area, so
// active + front + sync + back = total where all are known.
struct AxisTiming {
  std::optional<unsigned> active;
  std::optional<unsigned> total;
  std::optional<unsigned> front;
  std::optional<unsigned> sync;
  std::optional<unsigned> back;
};

enum class Polarity { negative, positive };

struct Timing {
  AxisTiming line;
  AxisTiming frame;
  std::optional<Polarity> hsync;
  std::optional<Polarity> vsync;
};

// "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame
// 449 lines: front 12 sync 2 back 35, -hsync +vsync." in exactly that form.
// Nothing when the line is not in that form; `*why` tells a line of that
// form whose parts do not fit its totals.
std::optional<Timing> parse_timing_line(const std::string& line, std::string* why);
