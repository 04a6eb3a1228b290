// The X11 modeline of a run, and the pixel clock it is built on.
#pragma once

#include <optional>
#include <string>

#include "result_file.h"

// The pixel clock in MHz with four decimals ("28.3216"): the measured
// character clock times the dots of a character (the timing line's dots a
// line over the characters a line). Nothing when one of them is not known.
std::optional<std::string> pixel_clock_mhz(const RunResult& run);

// `Modeline "720x400_70.09" 28.3216 720 765 873 900 400 412 414 449 -hsync
// +vsync`: named by the active area and the frame rate (two decimals), the
// pixel clock, then per axis active, sync start (active + front), sync end
// (start + sync) and total; " Interlace" after an interlaced run's. Nothing
// when a figure it needs is not known, and *why_not names those figures.
std::optional<std::string> modeline(const RunResult& run, std::string* why_not);
