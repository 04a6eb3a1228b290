#include "timing/pixel_geometry.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/format.h"

namespace {

// Tolerances of the whole-number test and of the half-number test (applied to
// twice the ratio).
constexpr double OBJECTS_WHOLE = 0.05;
constexpr double OBJECTS_HALF = 0.1;
constexpr double SCAN_LINES_WHOLE = 0.02;
constexpr double SCAN_LINES_HALF = 0.04;

constexpr Extended HALF = {uint64_t{1} << 63, EXT_EXPONENT_BIAS - 1, false};  // 0.5

// Is the value within the tolerance of its rounded16? *rounded gets that.
bool near_whole(double value, double tolerance, int16_t* rounded) {
  Extended x = ext_from_double(value);
  *rounded = rounded16(x);
  Extended distance = ext_abs(ext_sub(x, ext_from_i16(*rounded)));
  return ext_less(distance, ext_from_double(tolerance));
}

double twice(double value) {
  Extended x = ext_from_double(value);
  return ext_to_double(ext_add(x, x));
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

uint16_t low16_toward_zero(Extended value) {
  // The integer indefinite, -2^63, has 0 in its low 16 bits.
  return static_cast<uint16_t>(ext_to_i64_toward_zero(value));
}

int16_t rounded16(Extended value) { return static_cast<int16_t>(low16_toward_zero(ext_add(value, HALF))); }

void report_pixel_frequencies(double hz_object) {
  while (key_waiting()) {
    uint16_t pixels = pixels_per_object_for_key(static_cast<uint8_t>(key_take()));
    if (pixels == 0) continue;
    Extended pixel_hz = ext_mul(ext_from_u16(pixels), ext_from_double(hz_object));
    double mhz = ext_to_double(ext_div(pixel_hz, ext_from_u32(1000000)));
    static constexpr char PIXEL_LINE[] = "Pixel      frequency: %10.6lf MHz (%u Pixel/Object)%c";
    print_stderr(PIXEL_LINE, mhz, pixels, '\r');
    print_stdout(PIXEL_LINE, mhz, pixels, '\n');
  }
}

uint16_t report_objects_per_line(double hz_line, double hz_object) {
  double objects = ext_quotient(hz_object, hz_line);
  int16_t whole = 0;
  int16_t whole_of_twice = 0;
  if (near_whole(objects, OBJECTS_WHOLE, &whole)) {
    print_stdout("Objects per line %u.\n", static_cast<uint16_t>(whole));
    return static_cast<uint16_t>(whole);
  }
  if (near_whole(twice(objects), OBJECTS_HALF, &whole_of_twice)) {
    // 0xAB is the one-half sign of code page 437: the whole number, then a half.
    print_stdout("Objects per line %u\xAB.\n", low16_toward_zero(ext_from_double(objects)));
  } else {
    print_stdout("Objects per line %8.2f.\n", objects);
  }
  return 0;
}

uint16_t report_scan_lines(double hz_line, double hz_frame, bool* interlaced) {
  double lines = ext_quotient(hz_line, hz_frame);
  int16_t whole = 0;
  int16_t whole_of_twice = 0;
  if (near_whole(lines, SCAN_LINES_WHOLE, &whole)) {
    print_stdout("Scan lines %u non interlaced.\n", static_cast<uint16_t>(whole));
    *interlaced = false;
    return static_cast<uint16_t>(whole);
  }
  if (near_whole(twice(lines), SCAN_LINES_HALF, &whole_of_twice)) {
    print_stdout("Scan lines %u interlaced.\n", static_cast<uint16_t>(whole_of_twice));
    *interlaced = true;
    return static_cast<uint16_t>(whole_of_twice);
  }
  print_stdout("Scan lines %u.\n", static_cast<uint16_t>(whole));
  return 0;
}

Totals report_geometry(double hz_line, double hz_frame, double hz_object) {
  Totals totals = {report_objects_per_line(hz_line, hz_object), 0, false};
  totals.lines = report_scan_lines(hz_line, hz_frame, &totals.interlaced);
  return totals;
}

namespace {

// "NAME X ppm" or "NAME -", into out (room for 24 bytes).
void format_ppm(char* out, const char* name, const Measured& figure) {
  if (figure.end == PhaseEnd::measured) {
    format(out, 24, "%s %.1f ppm", name, figure.ppm);
  } else {
    format(out, 24, "%s -", name);
  }
}

}  // namespace

// One write, as every result line is on the console.
void report_uncertainty(const Measured& line, const Measured& frame, const Measured& object) {
  char line_text[24];
  char frame_text[24];
  char object_text[24];
  format_ppm(line_text, "line", line);
  format_ppm(frame_text, "frame", frame);
  format_ppm(object_text, "object", object);
  print_stdout("Uncertainty (1 sigma): %s, %s, %s.\n", line_text, frame_text, object_text);
}
