// Pictures of a mode's frame as SVG: the active area, the blanking and the
// two syncs drawn to scale, dots along x and lines along y, with the
// figures written on them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result_file.h"

// The picture of one run, when its timing line gives both totals; else
// nothing, and *why_not says what is missing.
std::optional<std::string> frame_svg(const RunResult& run, std::string* why_not);

struct Picture {
  std::string file_name;  // "mode-03.svg": made of the mode number only
  std::string svg;
};

// One picture for each run that has one, in order. The name says the mode
// ("mode-current.svg" for a run of the mode it found); a mode met again
// gets "-2", "-3". Each run with a timing line but no picture adds a line to
// *notices.
std::vector<Picture> frame_pictures(const std::vector<RunResult>& runs, std::vector<std::string>* notices);
