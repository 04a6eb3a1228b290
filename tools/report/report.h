// The tables rastimer-report prints: one row a run, and two files compared
// mode by mode.
#pragma once

#include <string>
#include <vector>

#include "catalogue.h"
#include "result_file.h"
#include "table.h"

// One row a run: rates, geometry, dots per line, the standard it matches.
// with_file adds the file each run came from.
Table report_table(const std::vector<RunResult>& runs, const std::vector<StandardTiming>& catalogue,
                   bool with_file);

// The runs of the same mode in both files (the n-th run of a mode in A with
// the n-th of that mode in B; runs without a mode line count as one mode),
// each value's difference in ppm, (B - A) / A, and the geometry side by side.
Table compare_table(const std::vector<RunResult>& a, const std::vector<RunResult>& b,
                    const std::string& name_a, const std::string& name_b);
