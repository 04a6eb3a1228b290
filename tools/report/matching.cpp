#include "matching.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text.h"

namespace {

constexpr double PPM = 1e6;
constexpr double PERCENT_FROM = 0.001;  // relative differences from here on in %

struct Measured {
  std::optional<double> line_hz;
  std::optional<double> vertical_hz;
  std::optional<double> clock_hz;
};

std::optional<double> finite_hz(const std::optional<Printed>& p, double unit) {
  if (!p || !std::isfinite(p->value)) return std::nullopt;
  return p->value * unit;
}

Measured measured_of(const RunResult& run) {
  return {finite_hz(run.line_khz, 1e3), finite_hz(run.frame_hz, 1), finite_hz(run.object_mhz, 1e6)};
}

ScanForm scan_form_of(const StandardTiming& s) {
  return s.interlaced ? ScanForm::interlaced : ScanForm::non_interlaced;
}

bool fits(const RunResult& run, const Measured& m, const StandardTiming& s) {
  return std::fabs(*m.line_hz / line_rate_hz(s) - 1) <= RATE_TOLERANCE &&
         std::fabs(*m.vertical_hz / vertical_rate_hz(s) - 1) <= RATE_TOLERANCE &&
         run.chars->form != CharsForm::fraction && run.chars->value == s.chars_per_line &&
         run.lines->form == scan_form_of(s) && run.lines->count == s.lines_per_frame;
}

struct Difference {
  double score;  // relative, the larger the further off
  std::string text;
};

// The figure of the run furthest from the standard's.
Difference furthest(const RunResult& run, const Measured& m, const StandardTiming& s) {
  std::vector<Difference> d;
  if (m.line_hz) {
    double r = *m.line_hz / line_rate_hz(s) - 1;
    d.push_back({std::fabs(r), "line " + relative_text(r)});
  }
  if (m.vertical_hz) {
    double r = *m.vertical_hz / vertical_rate_hz(s) - 1;
    d.push_back({std::fabs(r), "vertical " + relative_text(r)});
  }
  if (run.chars && std::isfinite(run.chars->value)) {
    double r = std::fabs(run.chars->value - s.chars_per_line) / s.chars_per_line;
    d.push_back({r, run.chars->text + " characters, not " + std::to_string(s.chars_per_line)});
  }
  if (run.lines) {
    double r = std::fabs(double(run.lines->count) - s.lines_per_frame) / s.lines_per_frame;
    std::string text = std::to_string(run.lines->count) + " lines, not " +
                       std::to_string(s.lines_per_frame);
    if (run.lines->form != scan_form_of(s)) {
      r += SCAN_FORM_MISMATCH;
      const char* forms[] = {"non interlaced", "interlaced", "neither interlaced nor not"};
      text = std::to_string(run.lines->count) + " lines " + forms[int(run.lines->form)] +
             ", not " + std::to_string(s.lines_per_frame) + " " + forms[int(scan_form_of(s))];
    }
    d.push_back({r, text});
  }
  return *std::max_element(d.begin(), d.end(),
                           [](const Difference& a, const Difference& b) { return a.score < b.score; });
}

bool lists_mode(const StandardTiming& s, unsigned mode) {
  return std::find(s.bios_modes.begin(), s.bios_modes.end(), mode) != s.bios_modes.end();
}

std::optional<double> clock_ppm(const Measured& m, const StandardTiming& s) {
  if (!m.clock_hz) return std::nullopt;
  return (*m.clock_hz / char_clock_hz(s) - 1) * PPM;
}

}  // namespace

std::string relative_text(double relative) {
  if (std::fabs(relative) >= PERCENT_FROM) return formatted("%+.2f %%", relative * 100);
  return formatted("%+.0f ppm", relative * PPM);
}

Match match_run(const RunResult& run, const std::vector<StandardTiming>& catalogue) {
  Measured m = measured_of(run);
  if (!m.line_hz) return {Verdict::not_measured, nullptr, {}, std::nullopt, ""};

  bool complete = m.vertical_hz && run.chars && run.lines;
  if (complete) {
    std::vector<const StandardTiming*> fitting;
    for (const StandardTiming& s : catalogue) {
      if (fits(run, m, s)) fitting.push_back(&s);
    }
    // Timings that fit equally: a sweep's mode number keeps those that set it.
    if (run.mode && std::any_of(fitting.begin(), fitting.end(),
                                [&](const StandardTiming* s) { return lists_mode(*s, *run.mode); })) {
      std::erase_if(fitting, [&](const StandardTiming* s) { return !lists_mode(*s, *run.mode); });
    }
    if (!fitting.empty()) {
      const StandardTiming* best = fitting.front();
      return {Verdict::match, best, {fitting.begin() + 1, fitting.end()}, clock_ppm(m, *best), ""};
    }
  }

  // Nothing fits in full: the nearest, by the figure furthest off. A run
  // broken off early may still fit every figure it has: then those that set
  // its mode come first.
  const StandardTiming* nearest = nullptr;
  Difference nearest_difference{0, ""};
  for (const StandardTiming& s : catalogue) {
    Difference d = furthest(run, m, s);
    bool better = nearest == nullptr || d.score < nearest_difference.score;
    if (!complete && nearest != nullptr && d.score <= RATE_TOLERANCE &&
        nearest_difference.score <= RATE_TOLERANCE && run.mode) {
      bool listed = lists_mode(s, *run.mode);
      bool nearest_listed = lists_mode(*nearest, *run.mode);
      if (listed != nearest_listed) better = listed;
    }
    if (better) {
      nearest = &s;
      nearest_difference = d;
    }
  }
  bool fits_so_far = !complete && nearest_difference.score <= RATE_TOLERANCE;
  return {complete ? Verdict::no_match : Verdict::incomplete, nearest, {}, clock_ppm(m, *nearest),
          fits_so_far ? "" : nearest_difference.text};
}
