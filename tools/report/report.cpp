#include "report.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "matching.h"
#include "modeline.h"
#include "text.h"

namespace {

constexpr double PPM = 1e6;
constexpr const char* NO_MODE = "-";

std::string mode_text(const RunResult& run) {
  if (!run.mode) return NO_MODE;
  char text[8];
  std::snprintf(text, sizeof text, "%02X", *run.mode);
  return text;
}

Cell printed_cell(const std::optional<Printed>& p) { return p ? number_cell(p->text) : missing_cell(); }

std::string decimal(double v, int decimals) { return formatted("%.*f", decimals, v); }

// A characters-per-line text ("100", "56.5", "-137.82") in hundredths, when
// it is a number: the reader holds it to 15 digits before the point, so the
// product with 8 or 9 dots stays below 2^63.
std::optional<int64_t> hundredths(const std::string& text) {
  size_t i = text[0] == '-' ? 1 : 0;
  int64_t whole = 0;
  int64_t fraction = 0;
  int decimals = -1;  // none: no point
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 2) {
      if (decimals < 0) {
        whole = whole * 10 + (c - '0');
      } else {
        fraction = fraction * 10 + (c - '0');
        ++decimals;
      }
    } else {
      return std::nullopt;
    }
  }
  if (decimals == 1) fraction *= 10;
  int64_t value = whole * 100 + fraction;
  return text[0] == '-' ? -value : value;
}

// Dots a line, from the printed characters per line in integers: exact for
// whole and half characters, two decimals otherwise.
Cell dots_cell(const std::optional<CharsPerLine>& chars, unsigned dots) {
  if (!chars) return missing_cell();
  std::optional<int64_t> h = hundredths(chars->text);
  if (!h) return text_cell(chars->text);
  int64_t product = *h * dots;
  uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
  std::string sign = product < 0 ? "-" : "";
  uint64_t whole = magnitude / 100;
  uint64_t rest = magnitude % 100;
  if (rest == 0) return number_cell(formatted("%s%llu", sign.c_str(), (unsigned long long)whole));
  if (rest == 50) return number_cell(formatted("%s%llu.5", sign.c_str(), (unsigned long long)whole));
  return number_cell(formatted("%s%llu.%02llu", sign.c_str(), (unsigned long long)whole,
                               (unsigned long long)rest));
}

const char* interlace_text(ScanForm form) {
  switch (form) {
    case ScanForm::non_interlaced: return "no";
    case ScanForm::interlaced: return "yes";
    default: return "?";
  }
}

const char* scan_form_name(ScanForm form) {
  switch (form) {
    case ScanForm::non_interlaced: return "non interlaced";
    case ScanForm::interlaced: return "interlaced";
    default: return "neither";
  }
}

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::match: return "match";
    case Verdict::no_match: return "no match";
    case Verdict::incomplete: return "incomplete";
    default: return "not measured";
  }
}

std::string ppm_text(double ppm) { return concat(ppm >= 0 ? "+" : "", decimal(ppm, 1)); }

Cell ppm_cell(std::optional<double> ppm) { return ppm ? number_cell(ppm_text(*ppm)) : missing_cell(); }

// A difference in ppm of two printed values, when both are numbers.
std::optional<double> difference_ppm(const std::optional<Printed>& a, const std::optional<Printed>& b) {
  if (!a || !b || !std::isfinite(a->value) || !std::isfinite(b->value) || a->value == 0) {
    return std::nullopt;
  }
  return (b->value / a->value - 1) * PPM;
}

// The uncertainties a run states; none for a run without the line.
Uncertainty stated(const RunResult& run) { return run.uncertainty ? *run.uncertainty : Uncertainty{}; }

// Files written before the program stated uncertainties keep their tables
// as they were: the uncertainty columns appear once any run has the line.
bool any_uncertainty(const std::vector<RunResult>& runs) {
  for (const RunResult& r : runs) {
    if (r.uncertainty) return true;
  }
  return false;
}

// The same for the timing columns and the modelines.
bool any_timing(const std::vector<RunResult>& runs) {
  for (const RunResult& r : runs) {
    if (r.timing) return true;
  }
  return false;
}

Cell count_cell(const std::optional<unsigned>& n) { return n ? number_cell(std::to_string(*n)) : missing_cell(); }

Cell polarity_cell(const std::optional<Polarity>& p) {
  if (!p) return missing_cell();
  return text_cell(*p == Polarity::negative ? "negative" : "positive");
}

// A scaler's fields: its "sample rate" is the dots of the whole line.
std::vector<Cell> timing_cells(const RunResult& run) {
  Timing t = run.timing ? *run.timing : Timing{};
  std::optional<std::string> clock = pixel_clock_mhz(run);
  std::string why_not;
  std::optional<std::string> line = modeline(run, &why_not);
  return {count_cell(t.line.total), count_cell(t.line.sync), count_cell(t.line.back), count_cell(t.line.active),
          count_cell(t.line.front), count_cell(t.frame.total), count_cell(t.frame.sync), count_cell(t.frame.back),
          count_cell(t.frame.active), count_cell(t.frame.front), polarity_cell(t.hsync), polarity_cell(t.vsync),
          clock ? number_cell(*clock) : missing_cell(), line ? text_cell(*line) : missing_cell(),
          line ? missing_cell() : text_cell(why_not)};
}

// A difference between A and B counts as real when it lies outside this
// many times the two uncertainties combined. The program states 1-sigma
// standard errors; for normal errors a difference beyond 3 sigma comes by
// chance 0.27 % of the time, once in 370 figures: a sweep of 15 modes (45
// figures) shows a false one about once in eight sweeps, where 2 sigma
// (4.6 %) would mark two in nearly every sweep. The stated figures are
// themselves estimated from the spread of the spans, which 3 leaves room for.
constexpr double SIGMAS_APART = 3;

// sqrt(uA^2 + uB^2), in ppm, when both are stated.
std::optional<double> combined_ppm(const std::optional<Printed>& ua, const std::optional<Printed>& ub) {
  if (!ua || !ub) return std::nullopt;
  return std::hypot(ua->value, ub->value);
}

Cell combined_cell(std::optional<double> ppm) { return ppm ? number_cell(decimal(*ppm, 1)) : missing_cell(); }

// "outside" when |B - A| / A exceeds SIGMAS_APART combined uncertainties,
// "within" when not; missing when a difference or an uncertainty is.
Cell apart_cell(std::optional<double> difference, std::optional<double> combined) {
  if (!difference || !combined) return missing_cell();
  return text_cell(std::fabs(*difference) > SIGMAS_APART * *combined ? "outside" : "within");
}

std::string lines_text(const LinesPerFrame& lines) {
  std::string count = std::to_string(lines.count);
  switch (lines.form) {
    case ScanForm::interlaced: return count + " interlaced";
    case ScanForm::neither: return count + " (not whole)";
    default: return count;
  }
}

}  // namespace

Table report_table(const std::vector<RunResult>& runs, const std::vector<StandardTiming>& catalogue,
                   bool with_file) {
  Table t;
  t.json_name = "runs";
  bool u = any_uncertainty(runs);
  bool tm = any_timing(runs);
  t.columns = {
      {"file", "file", false, with_file, with_file},
      {"mode", "mode", false, true, true},
      {"line kHz", "line_khz", true, true, true},
      {"line \xC2\xB1ppm", "line_uncertainty_ppm", true, u, u},
      {"frame Hz", "frame_hz", true, true, true},
      {"frame \xC2\xB1ppm", "frame_uncertainty_ppm", true, u, u},
      {"char MHz", "char_mhz", true, true, true},
      {"char \xC2\xB1ppm", "char_uncertainty_ppm", true, u, u},
      {"chars", "chars_per_line", true, true, true},
      {"lines", "lines_per_frame", true, true, true},
      {"interlace", "interlace", false, true, false},
      {"scan", "scan", false, false, true},
      {"dots/8", "dots_per_line_8", true, true, true},
      {"dots/9", "dots_per_line_9", true, true, true},
      {"standard", "standard_text", false, true, false},
      {"verdict", "verdict", false, false, true},
      {"standard", "standard", false, false, true},
      {"distance", "distance", false, false, true},
      {"char ppm", "char_clock_ppm", true, true, true},
      {"also fits", "also_fits", false, false, true},
      {"pixel clocks", "pixel_clocks", false, false, true},
      {"h total", "h_total_dots", true, tm, tm},
      {"h sync", "h_sync_dots", true, tm, tm},
      {"h back", "h_back_porch_dots", true, tm, tm},
      {"h active", "h_active_dots", true, tm, tm},
      {"h front", "h_front_porch_dots", true, false, tm},
      {"v total", "v_total_lines", true, tm, tm},
      {"v sync", "v_sync_lines", true, tm, tm},
      {"v back", "v_back_porch_lines", true, tm, tm},
      {"v active", "v_active_lines", true, tm, tm},
      {"v front", "v_front_porch_lines", true, false, tm},
      {"hsync", "hsync_polarity", false, tm, tm},
      {"vsync", "vsync_polarity", false, tm, tm},
      {"pixel MHz", "pixel_clock_mhz", true, tm, tm},
      {"modeline", "modeline", false, false, tm},
      {"no modeline", "no_modeline", false, false, tm},
  };
  // Footnotes for rows that several standards fit, one for each set of them.
  std::map<std::string, std::string> footnote_of;
  for (const RunResult& run : runs) {
    Match m = match_run(run, catalogue);
    std::string standard_text;
    switch (m.verdict) {
      case Verdict::match: standard_text = m.standard->name; break;
      case Verdict::no_match:
        standard_text = concat("no match (nearest ", m.standard->name, ": ", m.distance, ")");
        break;
      case Verdict::incomplete:
        standard_text = m.distance.empty()
                            ? concat("incomplete (fits so far: ", m.standard->name, ")")
                            : concat("incomplete (nearest ", m.standard->name, ": ", m.distance, ")");
        break;
      default: standard_text = "not measured";
    }
    std::vector<std::string> also;
    if (!m.also_fits.empty()) {
      std::string note;
      for (const StandardTiming* s : m.also_fits) {
        also.push_back(s->name);
        double apart = (char_clock_hz(*s) / char_clock_hz(*m.standard) - 1) * PPM;
        note += concat(note.empty() ? "" : "; ", s->name, " (character clock ", ppm_text(apart),
                       " ppm from ", m.standard->name, "'s)");
      }
      std::string marker = concat("[", std::string(1, char('a' + footnote_of.size())), "]");
      auto [at, added] = footnote_of.try_emplace(note, marker);
      if (added) t.notes.push_back(concat(at->second, " fits as well: ", note));
      standard_text += concat(" ", at->second);
    }
    std::vector<std::string> pixels;
    for (const PixelClock& p : run.pixel_clocks) {
      pixels.push_back(concat(std::to_string(p.pixels_per_object), " pixels/object: ", p.mhz.text, " MHz"));
    }
    bool fits = m.verdict == Verdict::match;
    t.rows.push_back({
        text_cell(printable_name(run.file)),
        run.mode ? text_cell(mode_text(run)) : missing_cell(),
        printed_cell(run.line_khz),
        printed_cell(stated(run).line_ppm),
        printed_cell(run.frame_hz),
        printed_cell(stated(run).frame_ppm),
        printed_cell(run.object_mhz),
        printed_cell(stated(run).object_ppm),
        run.chars ? number_cell(run.chars->text) : missing_cell(),
        run.lines ? number_cell(std::to_string(run.lines->count)) : missing_cell(),
        run.lines ? text_cell(interlace_text(run.lines->form)) : missing_cell(),
        run.lines ? text_cell(scan_form_name(run.lines->form)) : missing_cell(),
        dots_cell(run.chars, 8),
        dots_cell(run.chars, 9),
        text_cell(standard_text),
        text_cell(verdict_name(m.verdict)),
        m.standard ? text_cell(m.standard->name) : missing_cell(),
        fits || m.standard == nullptr ? missing_cell() : text_cell(m.distance),
        fits ? ppm_cell(m.clock_ppm) : missing_cell(),
        list_cell(also),
        list_cell(pixels),
    });
    std::vector<Cell> timing = timing_cells(run);
    t.rows.back().insert(t.rows.back().end(), timing.begin(), timing.end());
    if (tm) {
      std::string why_not;
      std::optional<std::string> line = modeline(run, &why_not);
      std::string which = run.mode ? concat("mode ", mode_text(run)) : "current mode";
      if (with_file) which = concat(printable_name(run.file), " ", which);
      t.footer.push_back(concat(which, ": ", line ? *line : concat("no modeline: ", why_not)));
    }
  }
  return t;
}

Table compare_table(const std::vector<RunResult>& a, const std::vector<RunResult>& b,
                    const std::string& name_a, const std::string& name_b) {
  Table t;
  t.json_name = "modes";
  bool u = any_uncertainty(a) || any_uncertainty(b);
  t.columns = {
      {"mode", "mode", false, true, true},
      {"line kHz A", "line_khz_a", true, true, true},
      {"line kHz B", "line_khz_b", true, true, true},
      {"line ppm", "line_ppm", true, true, true},
      {"line \xC2\xB1ppm", "line_uncertainty_ppm", true, u, u},
      {"line 3\xCF\x83", "line_3_sigma", false, u, u},
      {"frame Hz A", "frame_hz_a", true, true, true},
      {"frame Hz B", "frame_hz_b", true, true, true},
      {"frame ppm", "frame_ppm", true, true, true},
      {"frame \xC2\xB1ppm", "frame_uncertainty_ppm", true, u, u},
      {"frame 3\xCF\x83", "frame_3_sigma", false, u, u},
      {"char MHz A", "char_mhz_a", true, true, true},
      {"char MHz B", "char_mhz_b", true, true, true},
      {"char ppm", "char_ppm", true, true, true},
      {"char \xC2\xB1ppm", "char_uncertainty_ppm", true, u, u},
      {"char 3\xCF\x83", "char_3_sigma", false, u, u},
      {"chars A", "chars_per_line_a", true, true, true},
      {"chars B", "chars_per_line_b", true, true, true},
      {"lines A", "lines_per_frame_a", true, true, true},
      {"lines B", "lines_per_frame_b", true, true, true},
  };
  // The n-th run of each mode, in each file.
  auto keyed = [](const std::vector<RunResult>& runs) {
    std::map<std::pair<std::string, unsigned>, const RunResult*> out;
    std::map<std::string, unsigned> seen;
    for (const RunResult& r : runs) out[{mode_text(r), seen[mode_text(r)]++}] = &r;
    return out;
  };
  auto in_a = keyed(a);
  auto in_b = keyed(b);
  auto only = [](const auto& here, const auto& there) {
    std::string out;
    for (const auto& [key, run] : here) {
      if (!there.count(key)) out += concat(" ", key.first);
    }
    return out;
  };
  std::map<std::string, unsigned> seen;
  for (const RunResult& ra : a) {
    auto key = std::make_pair(mode_text(ra), seen[mode_text(ra)]++);
    auto found = in_b.find(key);
    if (found == in_b.end()) continue;
    const RunResult& rb = *found->second;
    auto chars = [](const RunResult& r) { return r.chars ? number_cell(r.chars->text) : missing_cell(); };
    auto lines = [](const RunResult& r) {
      if (!r.lines) return missing_cell();
      return r.lines->form == ScanForm::non_interlaced ? number_cell(lines_text(*r.lines))
                                                       : text_cell(lines_text(*r.lines));
    };
    std::vector<Cell> row = {ra.mode ? text_cell(mode_text(ra)) : missing_cell()};
    // A figure of A and of B, their uncertainties beside.
    using Figure = std::optional<Printed>;
    auto figure = [&](const Figure& va, const Figure& vb, const Figure& ua, const Figure& ub) {
      std::optional<double> difference = difference_ppm(va, vb);
      std::optional<double> combined = combined_ppm(ua, ub);
      for (Cell c : {printed_cell(va), printed_cell(vb), ppm_cell(difference), combined_cell(combined),
                     apart_cell(difference, combined)}) {
        row.push_back(c);
      }
    };
    Uncertainty ua = stated(ra);
    Uncertainty ub = stated(rb);
    figure(ra.line_khz, rb.line_khz, ua.line_ppm, ub.line_ppm);
    figure(ra.frame_hz, rb.frame_hz, ua.frame_ppm, ub.frame_ppm);
    figure(ra.object_mhz, rb.object_mhz, ua.object_ppm, ub.object_ppm);
    for (Cell c : {chars(ra), chars(rb), lines(ra), lines(rb)}) row.push_back(c);
    t.rows.push_back(row);
  }
  t.notes.push_back(concat("A: ", printable_name(name_a), "; B: ", printable_name(name_b), "; ppm: (B - A) / A"));
  if (u) {
    t.notes.push_back(concat("\xC2\xB1ppm: sqrt(uA^2 + uB^2), the two stated uncertainties (1 sigma) combined; "
                             "3\xCF\x83: outside when |B - A| / A exceeds ", decimal(SIGMAS_APART, 0),
                             " times that"));
  }
  std::string only_a = only(in_a, in_b);
  std::string only_b = only(in_b, in_a);
  if (!only_a.empty()) t.notes.push_back(concat("only in A:", only_a));
  if (!only_b.empty()) t.notes.push_back(concat("only in B:", only_b));
  return t;
}
