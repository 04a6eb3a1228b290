#include "command_line.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "catalogue.h"
#include "report.h"
#include "result_file.h"
#include "svg.h"
#include "table.h"
#include "text.h"

namespace {

constexpr const char* USAGE =
    "usage: rastimer-report [--markdown | --csv | --json] [--svg DIR] FILE...\n"
    "       rastimer-report [--markdown | --csv | --json] --compare A B\n"
    "       rastimer-report [--markdown | --csv | --json] --catalogue\n"
    "       rastimer-report --help\n";

constexpr const char* HELP =
    "Reads RASTIMER result files (its standard output, redirected: one run or a\n"
    "sweep; LF or CR LF line ends; - for standard input) and prints one row a run:\n"
    "the mode, line rate, frame rate (field rate when interlaced), character clock,\n"
    "characters per line, lines per frame and interlace, dots per line at 8 and at\n"
    "9 dots a character, the standard timing it matches and the character clock's\n"
    "deviation from that standard's in ppm. A value whose line is missing was not\n"
    "measured and shows as -. Where a run ends with its \"Uncertainty (1 sigma):\"\n"
    "line, each rate has a \xC2\xB1ppm column beside it (these columns appear once\n"
    "any run read has the line; - where the run states none).\n"
    "\n"
    "Where a run has its \"Timing:\" line, the row also gives the fields a scaler\n"
    "asks for: h total (its sample rate: the dots of a whole line), h sync, h back\n"
    "(porch), h active, the same in lines (v ...), the sync polarities and the pixel\n"
    "clock (the character clock times the dots of a character); under the table\n"
    "each mode's X11 modeline with that clock, or why it has none.\n"
    "\n"
    "A run matches a standard when its line and vertical rates are within 0.5 % of\n"
    "the standard's and its characters per line and lines per frame (interlaced or\n"
    "not) are the same; otherwise the nearest standard is named with the figure\n"
    "furthest from it. Rates are measured against the PC's timer crystal.\n"
    "\n"
    "  --markdown    a Markdown table\n"
    "  --csv         CSV (RFC 4180: CR LF line ends, quoted fields where needed)\n"
    "  --json        JSON; a value the program printed as inf or nan is a string\n"
    "  --compare A B the modes present in both files: each value of B against A's\n"
    "                in ppm, (B - A) / A, and the geometry side by side; with\n"
    "                uncertainties, their combination sqrt(uA^2 + uB^2) and\n"
    "                whether |B - A| / A lies outside 3 times that (3\xCF\x83)\n"
    "  --svg DIR     also a picture of each mode's frame, to scale: DIR/mode-NN.svg\n"
    "                (DIR is made if missing; a mode met again gets -2, -3)\n"
    "  --catalogue   the standard timings, with the facts each is built from\n"
    "  --help        this text\n"
    "\n"
    "    rastimer-report SWEEP.TXT\n"
    "    rastimer-sim -- 0 14 | rastimer-report --markdown -\n"
    "    rastimer-report --compare CARD.TXT EMULATOR.TXT\n"
    "\n"
    "Exit status: 0 done; 1 an input is not a result file (its name and line are\n"
    "named, and nothing is printed) or cannot be read, or a picture cannot be\n"
    "written; 2 a bad option.\n";

enum class Format { text, markdown, csv, json };

std::string render(const Table& t, Format f) {
  switch (f) {
    case Format::markdown: return render_markdown(t);
    case Format::csv: return render_csv(t);
    case Format::json: return render_json(t);
    default: return render_text(t);
  }
}

std::string decimal(double v, int decimals) { return formatted("%.*f", decimals, v); }

Table catalogue_table(const std::vector<StandardTiming>& catalogue) {
  Table t;
  t.json_name = "standards";
  t.columns = {
      {"standard", "name", false, true, true},
      {"crystal MHz", "crystal_mhz", true, true, true},
      {"div", "clock_divisor", true, true, true},
      {"dots", "dots_per_char", true, true, true},
      {"chars", "chars_per_line", true, true, true},
      {"lines", "lines_per_frame", true, true, true},
      {"interlace", "interlaced", false, true, true},
      {"char MHz", "char_mhz", true, true, true},
      {"line kHz", "line_khz", true, true, true},
      {"vertical Hz", "vertical_hz", true, true, true},
      {"used by", "used_by", false, false, true},
      {"source", "source", false, false, true},
  };
  for (const StandardTiming& s : catalogue) {
    t.rows.push_back({text_cell(s.name), number_cell(decimal(s.crystal_hz / 1e6, 5)),
                      number_cell(std::to_string(s.clock_divisor)),
                      number_cell(std::to_string(s.dots_per_char)),
                      number_cell(std::to_string(s.chars_per_line)),
                      number_cell(std::to_string(s.lines_per_frame)),
                      text_cell(s.interlaced ? "yes" : "no"),
                      number_cell(decimal(char_clock_hz(s) / 1e6, 6)),
                      number_cell(decimal(line_rate_hz(s) / 1e3, 6)),
                      number_cell(decimal(vertical_rate_hz(s), 6)), text_cell(s.used_by),
                      text_cell(s.source)});
  }
  return t;
}

struct Input {
  std::string name;
  std::vector<RunResult> runs;
};

// The whole of a file, or nothing when it cannot be read: a directory, a
// read error. An empty file reads as empty.
std::optional<std::string> file_bytes(const std::string& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::string bytes;
  char block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) bytes.append(block, got);
  bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return std::nullopt;
  return bytes;
}

// Reads and parses every file before anything is printed. Standard input is
// read once, however often "-" is given.
bool read_inputs(const std::vector<std::string>& files, std::istream& in, std::ostream& err,
                 std::vector<Input>& inputs) {
  std::optional<std::string> standard_input;
  for (const std::string& file : files) {
    std::string name = file == "-" ? "(standard input)" : file;
    std::optional<std::string> bytes;
    if (file == "-") {
      if (!standard_input) {
        std::ostringstream read;
        read << in.rdbuf();
        standard_input = read.str();
      }
      bytes = standard_input;
    } else {
      bytes = file_bytes(file);
    }
    if (!bytes) {
      err << "rastimer-report: " << printable_name(file) << ": cannot be read\n";
      return false;
    }
    try {
      inputs.push_back({name, parse_result_file(name, *bytes)});
    } catch (const ResultFileError& e) {
      err << "rastimer-report: " << printable_name(e.file);
      if (e.line != 0) err << ":" << e.line;
      err << ": " << e.what() << "\n";
      return false;
    }
  }
  return true;
}

// Writes each picture into `dir`, made first if missing. The names come from
// the mode numbers only, never from the input.
bool write_pictures(const std::string& dir, const std::vector<RunResult>& runs, std::ostream& err) {
  std::vector<std::string> notices;
  std::vector<Picture> pictures = frame_pictures(runs, &notices);
  for (const std::string& notice : notices) err << "rastimer-report: " << notice << "\n";
  if (pictures.empty()) {
    err << "rastimer-report: no run has a timing line with its totals: no picture drawn\n";
    return true;
  }
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed || !std::filesystem::is_directory(dir)) {
    err << "rastimer-report: " << printable_name(dir) << ": cannot be made a folder\n";
    return false;
  }
  for (const Picture& p : pictures) {
    std::string path = (std::filesystem::path(dir) / p.file_name).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << p.svg;
    file.close();
    if (!file) {
      err << "rastimer-report: " << printable_name(path) << ": cannot be written\n";
      return false;
    }
  }
  return true;
}

int bad_option(std::ostream& err, const std::string& why) {
  err << "rastimer-report: " << why << "\n" << USAGE;
  return REPORT_BAD_OPTION;
}

}  // namespace

int report_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  Format format = Format::text;
  bool format_given = false;
  bool compare = false;
  bool catalogue = false;
  std::optional<std::string> svg_dir;
  std::vector<std::string> files;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    Format f = format;
    if (arg == "--") {
      options_done = true;
      continue;
    } else if (arg == "--help") {
      out << USAGE << "\n" << HELP;
      return REPORT_OK;
    } else if (arg == "--compare") {
      compare = true;
      continue;
    } else if (arg == "--catalogue") {
      catalogue = true;
      continue;
    } else if (arg == "--svg") {
      if (i + 1 == args.size() || args[i + 1].empty()) return bad_option(err, "--svg takes a folder");
      if (svg_dir) return bad_option(err, "--svg given twice");
      svg_dir = args[++i];
      continue;
    } else if (arg == "--markdown") {
      f = Format::markdown;
    } else if (arg == "--csv") {
      f = Format::csv;
    } else if (arg == "--json") {
      f = Format::json;
    } else if (arg == "--text") {
      f = Format::text;
    } else {
      return bad_option(err, "unknown option " + arg);
    }
    if (format_given && f != format) return bad_option(err, "one output format at a time");
    format = f;
    format_given = true;
  }
  if (compare && catalogue) return bad_option(err, "--compare and --catalogue exclude each other");
  if (svg_dir && (compare || catalogue)) return bad_option(err, "--svg draws the runs of the files read, not with --compare or --catalogue");
  if (catalogue) {
    if (!files.empty()) return bad_option(err, "--catalogue reads no file");
    out << render(catalogue_table(standard_timings()), format);
    return REPORT_OK;
  }
  if (compare && files.size() != 2) return bad_option(err, "--compare takes two files");
  if (files.empty()) return bad_option(err, "no result file given (- reads standard input)");

  std::vector<Input> inputs;
  if (!read_inputs(files, in, err, inputs)) return REPORT_NOT_A_RESULT_FILE;
  Table t;
  if (compare) {
    t = compare_table(inputs[0].runs, inputs[1].runs, inputs[0].name, inputs[1].name);
  } else {
    std::vector<RunResult> runs;
    for (const Input& input : inputs) runs.insert(runs.end(), input.runs.begin(), input.runs.end());
    if (svg_dir && !write_pictures(*svg_dir, runs, err)) return REPORT_NOT_WRITTEN;
    t = report_table(runs, standard_timings(), inputs.size() > 1);
  }
  out << render(t, format);
  return REPORT_OK;
}
