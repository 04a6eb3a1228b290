// Which standard timing a measured run is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "result_file.h"

// Line and vertical rates fit a standard within +-0.5 %. A healthy crystal is
// within about +-100 ppm of its mark and an old one drifts a few hundred ppm
// more, the PC's timer crystal as much, and the program measures both rates
// to a few ppm: 0.5 % holds all of that many times over, and stays below half
// the gap between the closest two entries whose geometry is the same (MDA
// and Hercules text, 16.257 and 16.000 MHz: 1.6 %). The geometry must be
// equal: the same whole number of characters a line, the same lines a frame,
// interlaced or not, as the program's own verdict lines state them (they
// already hold the measurement's tolerance: 0.05 characters, 0.02 lines).
constexpr double RATE_TOLERANCE = 0.005;

// When a run's lines per frame are interlaced where the standard's are not,
// or the other way round, that counts as a 1 % difference for "nearest".
constexpr double SCAN_FORM_MISMATCH = 0.01;

enum class Verdict {
  match,         // line rate, vertical rate and geometry all fit
  no_match,      // measured in full, and nothing fits: `standard` is the nearest
  incomplete,    // some value was not measured: `standard` is the nearest
  not_measured,  // not even the line rate
};

struct Match {
  Verdict verdict;
  const StandardTiming* standard;  // the one that fits, or the nearest; null when not measured
  std::vector<const StandardTiming*> also_fits;  // others that fit as well
  std::optional<double> clock_ppm;  // measured character clock against the standard's
  // For the nearest: the figure furthest off; empty for a run broken off
  // early whose every measured figure fits `standard`.
  std::string distance;
};

Match match_run(const RunResult& run, const std::vector<StandardTiming>& catalogue);

// A relative difference as text: "+0.25 %" from 0.1 % up, "-42 ppm" below.
std::string relative_text(double relative);
