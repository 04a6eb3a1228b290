// rastimer-report's command line: options, reading the files, exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

constexpr int REPORT_OK = 0;
constexpr int REPORT_NOT_A_RESULT_FILE = 1;  // also a file that cannot be read
constexpr int REPORT_NOT_WRITTEN = 1;        // a picture that could not be written
constexpr int REPORT_BAD_OPTION = 2;

// Runs the program on its arguments (without the program's name); "-" reads
// `in`. Writes nothing to `out` unless every input was read in full.
int report_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);
