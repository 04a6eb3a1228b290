#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue.h"
#include "matching.h"

namespace {

const StandardTiming& standard(const std::string& name) {
  for (const StandardTiming& s : standard_timings()) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no standard " + name);
}

Printed printed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", v);
  return {text, std::strtod(text, nullptr)};
}

// A run that measured a standard's timing, its rates scaled by the factors.
RunResult run_of(const StandardTiming& s, double line_factor = 1, double vertical_factor = 1) {
  RunResult r{};
  r.line_khz = printed(line_rate_hz(s) * line_factor / 1e3);
  r.frame_hz = printed(vertical_rate_hz(s) * vertical_factor);
  r.object_mhz = printed(char_clock_hz(s) * line_factor / 1e6);
  r.chars = CharsPerLine{CharsForm::whole, double(s.chars_per_line), std::to_string(s.chars_per_line)};
  r.lines = LinesPerFrame{s.interlaced ? ScanForm::interlaced : ScanForm::non_interlaced,
                          s.lines_per_frame};
  return r;
}

}  // namespace

TEST(match_run, rates_fit_up_to_half_a_percent_either_way) {
  // MDA and Hercules text share their geometry; their clocks lie 1.6 % apart.
  const StandardTiming& mda = standard("MDA text");
  struct Case {
    double line, vertical;
    Verdict verdict;
    const char* distance;
  };
  for (const Case& c : {Case{1.00499, 1, Verdict::match, ""}, Case{0.99501, 1, Verdict::match, ""},
                        Case{1, 1.00499, Verdict::match, ""}, Case{1, 0.99501, Verdict::match, ""},
                        Case{1.00501, 1, Verdict::no_match, "line +0.50 %"},
                        Case{1, 0.99499, Verdict::no_match, "vertical -0.50 %"}}) {
    Match m = match_run(run_of(mda, c.line, c.vertical), standard_timings());
    EXPECT_EQ(m.verdict, c.verdict) << c.line << " " << c.vertical;
    EXPECT_EQ(m.standard, &mda) << c.line << " " << c.vertical;
    EXPECT_EQ(m.distance, c.distance);
  }
  // A Hercules card with its 16.000 MHz fits Hercules text, not MDA.
  EXPECT_EQ(match_run(run_of(standard("Hercules text")), standard_timings()).standard->name,
            "Hercules text");
}

TEST(match_run, geometry_must_be_equal_in_characters_lines_and_interlace) {
  const StandardTiming& xga = standard("DMT 1024x768@43i");
  EXPECT_EQ(match_run(run_of(xga), standard_timings()).verdict, Verdict::match);

  RunResult progressive = run_of(xga);
  progressive.lines->form = ScanForm::non_interlaced;
  Match m = match_run(progressive, standard_timings());
  EXPECT_EQ(m.verdict, Verdict::no_match);

  RunResult one_line_more = run_of(standard("VGA 480 (DMT 640x480@60)"));
  one_line_more.lines->count = 526;
  m = match_run(one_line_more, standard_timings());
  EXPECT_EQ(m.verdict, Verdict::no_match);
  EXPECT_EQ(m.standard->name, "VGA 480 (DMT 640x480@60)");
  EXPECT_EQ(m.distance, "526 lines, not 525");

  // DOSBox's late register write: the line rate is CGA's, the ratio is not.
  RunResult late = run_of(standard("CGA 80-col"));
  late.chars = CharsPerLine{CharsForm::fraction, 137.82, "137.82"};
  m = match_run(late, standard_timings());
  EXPECT_EQ(m.verdict, Verdict::no_match);
  EXPECT_EQ(m.standard->name, "CGA 80-col");
  EXPECT_EQ(m.distance, "137.82 characters, not 114");

  RunResult half = run_of(standard("CGA 40-col/graphics"));
  half.chars = CharsPerLine{CharsForm::half, 57.5, "57.5"};
  EXPECT_EQ(match_run(half, standard_timings()).verdict, Verdict::no_match);
}

TEST(match_run, clock_ppm_is_the_measured_character_clock_against_the_standards) {
  const StandardTiming& cga = standard("CGA 80-col");
  RunResult r = run_of(cga);
  r.object_mhz = printed(char_clock_hz(cga) * (1 + 120e-6) / 1e6);
  Match m = match_run(r, standard_timings());
  ASSERT_TRUE(m.clock_ppm);
  EXPECT_NEAR(*m.clock_ppm, 120, 0.6);  // six decimals of MHz: 0.56 ppm at 1.79 MHz
}

TEST(match_run, the_mode_number_decides_between_timings_that_fit_alike) {
  // 28.322 MHz / 9 and 25.175 MHz / 8 lie 4.4 ppm apart, with the same totals.
  RunResult r = run_of(standard("VGA text"));
  struct Case {
    std::optional<unsigned> mode;
    const char* standard;
    size_t also;
  };
  for (const Case& c : {Case{0x13, "VGA/MCGA 400-line", 0}, Case{0x07, "VGA text", 0},
                        Case{0x03, "VGA text", 1}, Case{std::nullopt, "VGA text", 1},
                        Case{0x55, "VGA text", 1}}) {
    r.mode = c.mode;
    Match m = match_run(r, standard_timings());
    EXPECT_EQ(m.verdict, Verdict::match);
    EXPECT_EQ(m.standard->name, c.standard) << (c.mode ? *c.mode : 999);
    EXPECT_EQ(m.also_fits.size(), c.also) << (c.mode ? *c.mode : 999);
  }
}

TEST(match_run, a_run_broken_off_is_incomplete_and_never_a_match) {
  RunResult r = run_of(standard("VGA/MCGA 400-line 40-col"));
  r.object_mhz.reset();
  r.chars.reset();
  r.mode = 0x0D;
  Match m = match_run(r, standard_timings());
  EXPECT_EQ(m.verdict, Verdict::incomplete);
  EXPECT_EQ(m.standard->name, "VGA/MCGA 400-line 40-col");  // it sets mode 0Dh
  EXPECT_EQ(m.distance, "");

  RunResult nothing{};
  nothing.mode = 7;
  EXPECT_EQ(match_run(nothing, standard_timings()).verdict, Verdict::not_measured);
  RunResult infinite = run_of(standard("VGA text"));
  infinite.line_khz = Printed{"inf", std::numeric_limits<double>::infinity()};
  EXPECT_EQ(match_run(infinite, standard_timings()).verdict, Verdict::not_measured);
}
