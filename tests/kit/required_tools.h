// The emulator checks need programs that a development machine may lack
// (QEMU, DOSBox, nasm, mtools). A check program whose tools are missing
// reports itself skipped (exit code 77, which CTest shows as skipped), unless
// RASTIMER_REQUIRE_EMULATORS=1 makes a missing tool a failure, as CI does.
#pragma once

#include <string>

// Whether the shell finds `program` on PATH.
bool on_path(const std::string& program);

// Whether RASTIMER_REQUIRE_EMULATORS=1 is set.
bool emulators_required();

// The exit status of a check program: its tests' result when `missing` (a
// list of what is not installed, each item after a space) is empty;
// otherwise 77, or 1 when the tools are required, with a line on stderr.
int run_tests_unless_missing(const std::string& missing);
