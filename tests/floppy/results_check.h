// What every boot of the floppy must give, whichever the emulator: the
// result lines in RESULTS.TXT as DOS text, and a disk changed nowhere but
// in RESULTS.TXT.
#pragma once

#include <string>
#include <vector>

// RESULTS.TXT's lines split into runs, a new one at each "Videomode" line
// (a run without one comes first).
std::vector<std::vector<std::string>> runs_of(const std::string& results);

// DOS text: every line ends in CR LF, the last too.
void expect_dos_text(const std::string& results);

// The disk after the boot differs from `before` only in RESULTS.TXT's
// clusters and length, and that length is the file's.
void expect_only_results_changed(const std::string& before, const std::string& after,
                                 const std::string& results);

// The number after `prefix` in `line`, which must begin with it.
double value_after(const std::string& line, const std::string& prefix);
