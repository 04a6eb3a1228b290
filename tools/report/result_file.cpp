#include "result_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "timing_line.h"

namespace {

// The result lines in the order a run writes them; a pixel line may repeat.
// The timing line follows the geometry, before or after the uncertainty line.
enum class Kind { videomode, horizontal, vertical, object, pixel, objects_per_line, scan_lines, timing, uncertainty };

constexpr char DOS_END_OF_FILE = 0x1A;       // COPY /A ends a text file with it
constexpr char HALF_CP437 = '\xAB';          // the program's one-half sign
constexpr const char* HALF_UTF8 = "\xC2\xBD";  // the same sign once a file is converted
constexpr size_t QUOTED_TEXT_MAX = 48;
constexpr const char* UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // Notepad writes it first
// RASTIMER's figures stay far below 10^15 (a line rate under 229091 kHz, a
// character clock under 10^8 MHz, under 10^10 characters a line), and a
// double keeps 15 decimal digits: a number with more before its point is
// not the program's, and no figure made from it could be right.
constexpr size_t WHOLE_DIGITS_MAX = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "%u" of a 16-bit value: digits, no sign, no padding.
std::optional<unsigned> parse_unsigned(const std::string& s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
  }
  if (s.size() > 1 && s[0] == '0') return std::nullopt;
  unsigned long value = std::strtoul(s.c_str(), nullptr, 10);
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<unsigned>(value);
}

// A "%W.Df" field: right-aligned in at least W characters, D decimals; the
// program's formatter writes infinity and NaN as "inf" and "nan".
std::optional<Printed> parse_field(const std::string& s, size_t width, size_t decimals) {
  size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  std::string token = s.substr(start);
  if (s.size() != std::max(width, token.size())) return std::nullopt;
  std::string body = token[0] == '-' ? token.substr(1) : token;
  if (body == "inf" || body == "nan") {
    double v = body == "inf" ? std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    return Printed{token, token[0] == '-' ? -v : v};
  }
  size_t point = body.find('.');
  if (point == std::string::npos || point == 0 || body.size() - point - 1 != decimals ||
      point > WHOLE_DIGITS_MAX) {
    return std::nullopt;
  }
  // The formatter writes no leading zero but the one before the point.
  if (point > 1 && body[0] == '0') return std::nullopt;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i != point && !is_digit(body[i])) return std::nullopt;
  }
  return Printed{token, std::strtod(token.c_str(), nullptr)};
}

// The number between a fixed text before and after it, or nothing.
std::optional<Printed> frequency(const std::string& line, const std::string& before,
                                 const std::string& after) {
  if (!starts_with(line, before) || !ends_with(line, after) ||
      line.size() < before.size() + after.size()) {
    return std::nullopt;
  }
  return parse_field(line.substr(before.size(), line.size() - before.size() - after.size()), 10, 6);
}

std::string quoted(const std::string& line) {
  std::string out = "\"";
  for (size_t i = 0; i < line.size() && i < QUOTED_TEXT_MAX; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (line.size() > QUOTED_TEXT_MAX) out += "...";
  return out + "\"";
}

std::string why_not_a_result_line(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\r') {
      return "a carriage return inside the line (progress lines of standard error mixed in? "
             "redirect standard output only)";
    }
    if (c < 0x20 || c == 0x7F) {
      char text[64];
      std::snprintf(text, sizeof text, "not text: byte 0x%02X at column %zu", c, i + 1);
      return text;
    }
  }
  if (line.empty()) return "an empty line";
  return "not a result line: " + quoted(line);
}

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  void take(const std::string& line, unsigned number) {
    // A run begun by its vertical line holds only the frame rate: its
    // uncertainty line must follow at once, or that vertical line was out
    // of place.
    if (frame_only_ && !uncertainty_line(line)) refuse_frame_only();
    frame_only_.reset();
    number_ = number;
    if (starts_with(line, "Videomode ")) {
      std::string digits = line.substr(10);
      if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
          !std::isxdigit(static_cast<unsigned char>(digits[1])) || digits != upper(digits)) {
        fail(why_not_a_result_line(line));
      }
      start_run(number);
      runs_.back().mode = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 16));
      last_ = Kind::videomode;
      return;
    }
    if (auto khz = frequency(line, "Horizontal frequency: ", " kHz")) {
      place(Kind::horizontal).line_khz = *khz;
    } else if (auto hz = frequency(line, "Vertikal   frequency: ", "  Hz")) {
      place(Kind::vertical).frame_hz = *hz;
    } else if (auto mhz = frequency(line, "Object     frequency: ", " MHz")) {
      place(Kind::object).object_mhz = *mhz;
    } else if (auto pixel = pixel_line(line)) {
      place(Kind::pixel).pixel_clocks.push_back(*pixel);
    } else if (auto chars = objects_line(line)) {
      place(Kind::objects_per_line).chars = *chars;
    } else if (auto lines = scan_line(line)) {
      place(Kind::scan_lines).lines = *lines;
    } else if (auto uncertainty = uncertainty_line(line)) {
      place(Kind::uncertainty).uncertainty = *uncertainty;
    } else if (std::string why; auto timing = parse_timing_line(line, &why)) {
      if (!why.empty()) fail(why);
      place(Kind::timing).timing = *timing;
    } else {
      fail(why_not_a_result_line(line));
    }
  }

  std::vector<RunResult> runs() && {
    if (frame_only_) refuse_frame_only();
    return std::move(runs_);
  }

  [[noreturn]] void fail(const std::string& what) const { throw ResultFileError(file_, number_, what); }

 private:
  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  static std::optional<PixelClock> pixel_line(const std::string& line) {
    const std::string before = "Pixel      frequency: ";
    const std::string middle = " MHz (";
    const std::string after = " Pixel/Object)";
    if (!starts_with(line, before) || !ends_with(line, after)) return std::nullopt;
    size_t at = line.find(middle, before.size());
    if (at == std::string::npos || at + middle.size() > line.size() - after.size()) {
      return std::nullopt;
    }
    auto mhz = parse_field(line.substr(before.size(), at - before.size()), 10, 6);
    size_t count_start = at + middle.size();
    auto pixels = parse_unsigned(line.substr(count_start, line.size() - after.size() - count_start));
    if (!mhz || !pixels) return std::nullopt;
    return PixelClock{*pixels, *mhz};
  }

  static std::optional<CharsPerLine> objects_line(const std::string& line) {
    const std::string before = "Objects per line ";
    if (!starts_with(line, before) || !ends_with(line, ".")) return std::nullopt;
    std::string body = line.substr(before.size(), line.size() - before.size() - 1);
    for (const std::string& half : {std::string(1, HALF_CP437), std::string(HALF_UTF8)}) {
      if (ends_with(body, half)) {
        std::string whole = body.substr(0, body.size() - half.size());
        auto n = parse_unsigned(whole);
        if (!n) return std::nullopt;
        return CharsPerLine{CharsForm::half, *n + 0.5, whole + ".5"};
      }
    }
    if (auto n = parse_unsigned(body)) {
      return CharsPerLine{CharsForm::whole, double(*n), body};
    }
    if (auto v = parse_field(body, 8, 2)) return CharsPerLine{CharsForm::fraction, v->value, v->text};
    return std::nullopt;
  }

  // "%.1f" of a standard error: digits, a point and one decimal, never a
  // sign (the program prints "-" for a figure it has none for).
  static std::optional<Printed> ppm_number(const std::string& s) {
    auto v = parse_field(s, 0, 1);
    if (!v || v->text[0] == '-' || !std::isfinite(v->value)) return std::nullopt;
    return v;
  }

  // "NAME X ppm" or "NAME -"; *figure stays empty for the latter.
  static bool ppm_part(const std::string& part, const std::string& name, std::optional<Printed>* figure) {
    if (!starts_with(part, name + " ")) return false;
    std::string rest = part.substr(name.size() + 1);
    if (rest == "-") return true;
    if (!ends_with(rest, " ppm")) return false;
    *figure = ppm_number(rest.substr(0, rest.size() - 4));
    return figure->has_value();
  }

  // "Uncertainty (1 sigma): line 0.4 ppm, frame 1.2 ppm, object 9.1 ppm."
  // in exactly that form, each figure "X ppm" or "-".
  static std::optional<Uncertainty> uncertainty_line(const std::string& line) {
    const std::string before = "Uncertainty (1 sigma): ";
    if (!starts_with(line, before) || !ends_with(line, ".") || line.size() < before.size() + 1) {
      return std::nullopt;
    }
    std::string body = line.substr(before.size(), line.size() - before.size() - 1);
    size_t first = body.find(", ");
    size_t second = first == std::string::npos ? first : body.find(", ", first + 2);
    if (second == std::string::npos) return std::nullopt;
    Uncertainty u;
    if (!ppm_part(body.substr(0, first), "line", &u.line_ppm) ||
        !ppm_part(body.substr(first + 2, second - first - 2), "frame", &u.frame_ppm) ||
        !ppm_part(body.substr(second + 2), "object", &u.object_ppm)) {
      return std::nullopt;
    }
    return u;
  }

  static std::optional<LinesPerFrame> scan_line(const std::string& line) {
    const std::string before = "Scan lines ";
    if (!starts_with(line, before)) return std::nullopt;
    struct Ending {
      const char* text;
      ScanForm form;
    };
    for (const Ending& e : {Ending{" non interlaced.", ScanForm::non_interlaced},
                            Ending{" interlaced.", ScanForm::interlaced}, Ending{".", ScanForm::neither}}) {
      size_t ending = std::string(e.text).size();
      if (!ends_with(line, e.text) || line.size() < before.size() + ending) continue;
      size_t length = line.size() - before.size() - ending;
      auto n = parse_unsigned(line.substr(before.size(), length));
      if (n) return LinesPerFrame{e.form, *n};
      // " non interlaced." also ends in " interlaced.": try the next ending.
    }
    return std::nullopt;
  }

  void start_run(unsigned line) {
    RunResult run{};
    run.file = file_;
    run.first_line = line;
    runs_.push_back(run);
  }

  // The run a line of this kind belongs to: the current one while the lines
  // keep their order; a new one (of the current mode, unnamed) where a
  // horizontal line follows a complete or broken-off run.
  // A vertical line may begin a run too, one whose line phase gave no
  // figure, when its uncertainty line follows; take() holds it to that.
  RunResult& place(Kind kind) {
    bool in_order = !runs_.empty() && (kind > last_ || (kind == Kind::pixel && last_ == Kind::pixel));
    // The timing line comes after the geometry line, the uncertainty line
    // between them or not; each of the two once.
    if (in_order && kind == Kind::uncertainty && runs_.back().uncertainty) in_order = false;
    if (!runs_.empty() && kind == Kind::timing && last_ == Kind::uncertainty && runs_.back().lines &&
        !runs_.back().timing) {
      in_order = true;
    }
    if (kind == Kind::timing && last_ < Kind::scan_lines) in_order = false;
    if (!in_order) {
      std::string why = runs_.empty()
                            ? "a result file begins with a \"Videomode\" or a \"Horizontal frequency\" line"
                            : "a result line out of its run's order";
      if (kind == Kind::vertical) {
        frame_only_ = FrameOnly{number_, why};
      } else if (kind != Kind::horizontal) {
        fail(why);
      }
      start_run(number_);
    }
    last_ = kind;
    return runs_.back();
  }

  // The vertical line that began a run, and what is wrong with it unless
  // the uncertainty line follows.
  struct FrameOnly {
    unsigned line;
    std::string why;
  };

  [[noreturn]] void refuse_frame_only() const {
    throw ResultFileError(file_, frame_only_->line, frame_only_->why);
  }

  std::string file_;
  std::optional<FrameOnly> frame_only_;
  unsigned number_ = 0;
  Kind last_ = Kind::videomode;
  std::vector<RunResult> runs_;
};

}  // namespace

std::vector<RunResult> parse_result_file(const std::string& file, const std::string& bytes) {
  Reader reader(file);
  unsigned number = 0;
  size_t start = starts_with(bytes, UTF8_BYTE_ORDER_MARK) ? 3 : 0;
  while (start < bytes.size()) {
    ++number;
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      if (bytes.substr(start) == std::string(1, DOS_END_OF_FILE)) break;
      throw ResultFileError(file, number, "the last line is cut short (no line end)");
    }
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    reader.take(line, number);
    start = end + 1;
  }
  std::vector<RunResult> runs = std::move(reader).runs();
  if (runs.empty()) throw ResultFileError(file, 0, "no result lines (an empty file)");
  return runs;
}
