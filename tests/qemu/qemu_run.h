// Runs a .COM program on QEMU through tools/qemu/run-com.sh and reads back
// what it wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ComRun {
  std::string com{};                 // path of the .COM program
  std::string args{};                // command line after the program's name
  std::string stdout_kind = "device";  // "file" or "device"
  std::string vga = "precise";       // "precise", "dumb" or "cirrus" (run-com.sh --vga)
  bool windows = false;              // int 2Fh AX=1600h answers as Windows 3.1 enhanced mode
  std::string keys{};                // "TICK:WORD,...", typed by the loader
  std::string mode{};                // BIOS video mode set first, hexadecimal
  int runs = 1;
  bool trace = false;                // QEMU logs the instructions it translates (in_asm)
  bool cr0_em = false;  // every x87 instruction faults, as with no coprocessor
  int timeout_seconds = 60;  // wall time: ample for the small test programs
};

// The machine's statuses beyond the program's own, as run-com.sh reports them.
inline constexpr int STATUS_DIVIDE_ERROR = 120;
inline constexpr int STATUS_INVALID_OPCODE = 121;
inline constexpr int STATUS_UNSUPPORTED = 122;
inline constexpr int STATUS_NO_COPROCESSOR = 126;

struct RunOutput {
  int status = -1;                   // -1: the runner itself failed
  std::string out;                   // standard output
  std::string err;                   // standard error
  std::vector<std::string> loader;   // the loader's log, one event a line
};

// Runs in a directory of its own named `name` under the build tree.
RunOutput run_com(const ComRun& run, const std::string& name);

// The path of a test program built from tests/qemu/com/NAME.asm.
std::string test_com(const std::string& name);

// The loader log's lines that begin with `word` followed by a space.
std::vector<std::string> log_lines(const RunOutput& output, const std::string& word);

// The counts of the program's writes to standard output, from the loader's
// "stdout-write" lines, run by run.
std::vector<std::vector<unsigned long>> stdout_writes_by_run(const RunOutput& output);

// The number that follows `prefix` at the start of some line of `text`.
std::optional<double> number_after(const std::string& text, const std::string& prefix);

// Two upper-case hexadecimal digits, as the loader and the programs print bytes.
std::string hex_byte(unsigned value);

// The lines of `text`, split at line feeds (a last line without one counts),
// each without its line end: LF, or the CR LF of the DOS builds.
std::vector<std::string> lines_of(const std::string& text);
