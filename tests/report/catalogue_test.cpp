#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "catalogue.h"

namespace {

// Half a unit of a published figure's last digit.
double half_unit(const std::string& figure) {
  size_t point = figure.find('.');
  size_t decimals = point == std::string::npos ? 0 : figure.size() - point - 1;
  return 0.5 * std::pow(10.0, -double(decimals));
}

}  // namespace

TEST(standard_timings, each_entrys_facts_give_the_rates_its_source_publishes) {
  for (const StandardTiming& s : standard_timings()) {
    if (s.published_line_khz.empty()) continue;
    double khz = std::stod(s.published_line_khz);
    double hz = std::stod(s.published_vertical_hz);
    EXPECT_LE(std::fabs(line_rate_hz(s) / 1e3 - khz), half_unit(s.published_line_khz)) << s.name;
    EXPECT_LE(std::fabs(vertical_rate_hz(s) - hz), half_unit(s.published_vertical_hz)) << s.name;
  }
}

TEST(standard_timings, no_two_entries_are_the_same_timing) {
  std::set<std::tuple<double, unsigned, unsigned, bool>> seen;
  for (const StandardTiming& s : standard_timings()) {
    auto key = std::make_tuple(char_clock_hz(s), s.chars_per_line, s.lines_per_frame, s.interlaced);
    EXPECT_TRUE(seen.insert(key).second) << s.name << " repeats another entry";
    EXPECT_FALSE(s.source.empty()) << s.name;
  }
}
