#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/run.h"
#include "timing/pixel_geometry.h"

using namespace kit;

namespace {

// With a line rate of exactly 1 Hz the ratio is the object frequency itself.
std::string objects_line(double ratio) {
  return capture_output([&] { report_objects_per_line(1.0, ratio); }).out;
}

std::string scan_lines_line(double ratio) {
  bool interlaced = false;
  return capture_output([&] { report_scan_lines(ratio, 1.0, &interlaced); }).out;
}

}  // namespace

TEST(report_objects_per_line, whole_half_and_fractional_forms) {
  const struct {
    double ratio;
    const char* text;
  } cases[] = {
      {100.02, "Objects per line 100.\n"},
      {99.96, "Objects per line 100.\n"},
      {100.5, "Objects per line 100\xAB.\n"},
      {100.47, "Objects per line 100\xAB.\n"},  // 200.94 lies within 0.1 of 201
      {100.3, "Objects per line   100.30.\n"},
      {93.0, "Objects per line 93.\n"},
      {-0.04, "Objects per line 0.\n"},
      {-0.05, "Objects per line    -0.05.\n"},  // rounded16 truncates toward zero
      {-3.0, "Objects per line    -3.00.\n"},
      {16383.75, "Objects per line 16383.75.\n"},  // twice the ratio wraps 16 bits
      {40000.0, "Objects per line 40000.00.\n"},   // passes neither test
      {std::numeric_limits<double>::quiet_NaN(), "Objects per line      nan.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(objects_line(c.ratio), c.text) << c.ratio;
}

TEST(report_scan_lines, interlace_verdicts) {
  const struct {
    double ratio;
    const char* text;
  } cases[] = {
      {449.01, "Scan lines 449 non interlaced.\n"},
      {262.5, "Scan lines 525 interlaced.\n"},
      {262.51, "Scan lines 525 interlaced.\n"},
      {312.6, "Scan lines 313.\n"},
      {312.49, "Scan lines 625 interlaced.\n"},  // 624.98 lies within 0.04 of 625
      {370.03, "Scan lines 370.\n"},              // neither whole nor half
      {70000.4, "Scan lines 4464.\n"},            // low 16 bits of 70000
  };
  for (const auto& c : cases) EXPECT_EQ(scan_lines_line(c.ratio), c.text) << c.ratio;
}

TEST(rounded16, adds_a_half_truncates_and_keeps_16_bits) {
  EXPECT_EQ(rounded16(ext_from_double(99.5)), 100);
  EXPECT_EQ(rounded16(ext_from_double(-0.6)), 0);
  EXPECT_EQ(rounded16(ext_from_double(-1.6)), -1);
  EXPECT_EQ(rounded16(ext_from_double(32767.5)), -32768);
  EXPECT_EQ(rounded16(ext_from_double(65536.0 + 7)), 7);
  EXPECT_EQ(rounded16(ext_from_double(-65536.0 - 7)), -6);  // -65542.5 truncates to -65542
  EXPECT_EQ(low16_toward_zero(ext_from_double(std::numeric_limits<double>::infinity())), 0);
  EXPECT_EQ(low16_toward_zero(ext_from_double(std::nan(""))), 0);
  EXPECT_EQ(low16_toward_zero(ext_from_double(0x1p63)), 0);
  EXPECT_EQ(low16_toward_zero(ext_from_double(0x1p63 - 6144)), 0xE800);
}

TEST(pixels_per_object_for_key, keys_1_4_6_8_9_and_no_other) {
  EXPECT_EQ(pixels_per_object_for_key('1'), 16);
  EXPECT_EQ(pixels_per_object_for_key('4'), 4);
  EXPECT_EQ(pixels_per_object_for_key('6'), 6);
  EXPECT_EQ(pixels_per_object_for_key('8'), 8);
  EXPECT_EQ(pixels_per_object_for_key('9'), 9);
  for (char other : std::string("0235 7aZ\r\x1b")) EXPECT_EQ(pixels_per_object_for_key(other), 0);
  EXPECT_EQ(pixels_per_object_for_key(0), 0);
}
