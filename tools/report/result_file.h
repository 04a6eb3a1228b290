// Reading RASTIMER's result files: its standard output, redirected, of one
// run or of a sweep. Lines end in LF or CR LF; the half-character line holds
// the byte 0xAB (code page 437's one-half sign). A value whose line is
// missing was not measured and stays empty. The program's newer runs end
// with an "Uncertainty (1 sigma):" line and, after its geometry, a
// "Timing:" line; a file without them reads as before.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "timing_line.h"

// A number as the program printed it, and its value.
struct Printed {
  std::string text;  // without the padding: "31.468865", "-0.123456", "inf"
  double value;
};

enum class CharsForm { whole, half, fraction };
enum class ScanForm { non_interlaced, interlaced, neither };

struct CharsPerLine {
  CharsForm form;
  double value;  // 56.5 for "56\xAB"; the printed value for a fraction
  std::string text;
};

struct LinesPerFrame {
  ScanForm form;
  unsigned count;  // of the whole frame of two fields when interlaced
};

struct PixelClock {
  unsigned pixels_per_object;
  Printed mhz;
};

// The standard error of each figure, in ppm, as the run's last line states
// it ("line 0.4 ppm" or "line -"): empty for a figure it gave none for.
struct Uncertainty {
  std::optional<Printed> line_ppm;
  std::optional<Printed> frame_ppm;
  std::optional<Printed> object_ppm;
};

struct RunResult {
  std::string file;
  unsigned first_line;        // where the run begins in its file
  std::optional<unsigned> mode;  // from its "Videomode" line, in a sweep
  std::optional<Printed> line_khz;
  std::optional<Printed> frame_hz;
  std::optional<Printed> object_mhz;
  std::vector<PixelClock> pixel_clocks;
  std::optional<CharsPerLine> chars;
  std::optional<LinesPerFrame> lines;
  std::optional<Uncertainty> uncertainty;  // empty for a run without the line
  std::optional<Timing> timing;            // empty for a run without the line
};

// Input that is not a result file: the file, the line (0 for the whole file)
// and what is wrong.
struct ResultFileError : std::runtime_error {
  ResultFileError(std::string file_name, unsigned line_number, const std::string& what)
      : std::runtime_error(what), file(std::move(file_name)), line(line_number) {}
  std::string file;
  unsigned line;
};

// The runs in a file's bytes, in order; throws ResultFileError.
std::vector<RunResult> parse_result_file(const std::string& file, const std::string& bytes);
