#include "timing/pixel_geometry.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"

namespace {

// Tolerances of the whole-number test and of the half-number test (applied to
// twice the ratio).
constexpr double OBJECTS_WHOLE = 0.05;
constexpr double OBJECTS_HALF = 0.1;
constexpr double SCAN_LINES_WHOLE = 0.02;
constexpr double SCAN_LINES_HALF = 0.04;

// 2^63: the range of a 64-bit integer conversion.
constexpr long double INT64_RANGE = 9223372036854775808.0L;

bool near_whole(long double value, double tolerance) {
  long double distance = value - rounded16(value);
  if (distance < 0) distance = -distance;
  return distance < tolerance;
}

}  // namespace

uint16_t pixels_per_object_for_key(uint8_t code) {
  switch (code) {
    case '1': return 16;
    case '4': return 4;
    case '6': return 6;
    case '8': return 8;
    case '9': return 9;
    default: return 0;
  }
}

uint16_t low16_toward_zero(long double value) {
  if (!(value > -INT64_RANGE && value < INT64_RANGE)) return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(value));
}

int16_t rounded16(long double value) {
  return static_cast<int16_t>(low16_toward_zero(value + 0.5L));
}

void report_pixel_frequencies(double hz_object) {
  while (key_waiting()) {
    uint16_t pixels = pixels_per_object_for_key(static_cast<uint8_t>(key_take()));
    if (pixels == 0) continue;
    double mhz = static_cast<double>(static_cast<long double>(pixels) * hz_object / 1000000);
    print_stderr("Pixel      frequency: %10.6lf MHz (%u Pixel/Object)\r", mhz, pixels);
    print_stdout("Pixel      frequency: %10.6lf MHz (%u Pixel/Object)\n", mhz, pixels);
  }
}

void report_objects_per_line(double hz_line, double hz_object) {
  double objects = static_cast<double>(static_cast<long double>(hz_object) / hz_line);
  double twice = 2 * objects;
  if (near_whole(objects, OBJECTS_WHOLE)) {
    print_stdout("Objects per line %u.\n", static_cast<uint16_t>(rounded16(objects)));
  } else if (near_whole(twice, OBJECTS_HALF)) {
    // 0xAB is the one-half sign of code page 437: the whole number, then a half.
    print_stdout("Objects per line %u\xAB.\n", low16_toward_zero(objects));
  } else {
    print_stdout("Objects per line %8.2f.\n", objects);
  }
}

void report_scan_lines(double hz_line, double hz_frame) {
  double lines = static_cast<double>(static_cast<long double>(hz_line) / hz_frame);
  double twice = 2 * lines;
  if (near_whole(lines, SCAN_LINES_WHOLE)) {
    print_stdout("Scan lines %u non interlaced.\n", static_cast<uint16_t>(rounded16(lines)));
  } else if (near_whole(twice, SCAN_LINES_HALF)) {
    print_stdout("Scan lines %u interlaced.\n", static_cast<uint16_t>(rounded16(twice)));
  } else {
    print_stdout("Scan lines %u.\n", static_cast<uint16_t>(rounded16(lines)));
  }
}

void report_geometry(double hz_line, double hz_frame, double hz_object) {
  report_objects_per_line(hz_line, hz_object);
  report_scan_lines(hz_line, hz_frame);
}
