// Reading what a run wrote: its lines, the values in its result lines, and
// how far a value lies from the truth. One copy for every test and tool.
#pragma once

#include <string>
#include <vector>

namespace kit {

// The lines of a text, each with its ending ("\n" or "\r"); a last line
// without one is kept as it is.
std::vector<std::string> lines_of(const std::string& text);
// A line without its "\n", "\r" or "\r\n".
std::string without_ending(const std::string& line);

// True when every LF of the bytes ends a DOS line end: it follows a CR, and
// that CR does not follow another (no bare LF, no CR CR LF).
bool has_only_dos_line_ends(const std::string& bytes);

int count_lines_starting(const std::string& text, const std::string& prefix);

// The number after the colon of the last line that starts with the prefix,
// scaled to Hz by the unit the line names (kHz, MHz); NaN when there is none.
double value_of(const std::string& text, const std::string& prefix);

// The figures of the last "Uncertainty (1 sigma): line X ppm, frame Y ppm,
// object Z ppm." line, in ppm; NaN for a "-". found: whether the line was
// there in exactly that form.
struct Uncertainty {
  bool found = false;
  double line_ppm, frame_ppm, object_ppm;
};
Uncertainty uncertainty_of(const std::string& text);

// Whether a figure lies within max(1e-4, 4 x its stated uncertainty) of
// the truth: what a user may take a printed figure for.
bool within_stated(double measured, double truth, double ppm);

// |measured - truth| / |truth|; NaN stays NaN.
double relative_error(double measured, double truth);

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace kit
