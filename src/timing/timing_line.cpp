#include "timing/timing_line.h"

#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/pixel_geometry.h"
#include "timing/span_timer.h"
#include "timing/sync_widths.h"
#include "timing/timing_text.h"

namespace {

constexpr ModeTiming NOTHING_KNOWN = {TIMING_UNKNOWN, TIMING_UNKNOWN, TIMING_UNKNOWN, TIMING_UNKNOWN, TIMING_UNKNOWN,
                                      TIMING_UNKNOWN, TIMING_UNKNOWN, TIMING_UNKNOWN, 0,              false,
                                      0,              0};

// The figure closest to the width, as the line's whole lines.
uint16_t whole(double value) {
  return static_cast<uint16_t>(rounded16(ext_from_double(value)));
}

const char* controller_name(TimingSource source) {
  return source == TimingSource::registers ? "controller's registers" : "BIOS's table values";
}

// Within a line or a character, and three standard errors, of the figure.
bool width_agrees(const Width& measured, uint16_t figure) {
  if (figure == TIMING_UNKNOWN) return true;
  Extended off = ext_abs(ext_sub(ext_from_double(measured.value), ext_from_u16(figure)));
  Extended room = ext_add(ext_from_u16(1), ext_mul(ext_from_u16(3), ext_from_double(measured.sigma)));
  return ext_less_equal(off, room);
}

}  // namespace

void print_timing_line(const ModeTiming& t, uint16_t measured_vsync) {
  char line[TIMING_LINE_BYTES];
  format_timing_line(line, t, measured_vsync);
  print_stdout("%s", line);
}

bool report_timing(AdapterKind kind, const Totals& totals, double hz_line, double hz_object) {
  ModeTiming t = {};
  TimingSource source = controller_timing(kind, &t);
  uint16_t frame_lines = t.interlaced ? static_cast<uint16_t>(2 * t.lines + 1) : t.lines;
  if (source != TimingSource::none &&
      (t.chars != totals.chars || frame_lines != totals.lines || t.interlaced != totals.interlaced)) {
    print_message("the %s give %u characters by %u lines%s, not what the signal has; no timing line.\n",
                  controller_name(source), t.chars, frame_lines, t.interlaced ? " interlaced" : "");
    return true;
  }
  Width retrace = {0, 0};
  Width line_bit = {0, 0};
  if (!sync_width(kind, true, ext_quotient(hz_line, PIT_HZ), &retrace) ||
      !sync_width(kind, false, ext_quotient(hz_object, hz_line), &line_bit)) {
    return false;
  }
  if (source == TimingSource::none) {
    // What the signal gives alone: the lines of the frame and its sync's.
    t = NOTHING_KNOWN;
    t.interlaced = totals.interlaced;
    if (totals.lines != 0) t.lines = totals.interlaced ? static_cast<uint16_t>(totals.lines / 2) : totals.lines;
  } else {
    // The controller's widths checked by the signal's: the vertical sync
    // on every card; the line bit's share where its window is a fact of the
    // card, the display-enable gap of a CGA and the horizontal sync of a
    // Hercules card (an EGA's or VGA's window differs between models).
    uint16_t line_bit_figure = TIMING_UNKNOWN;
    if (source == TimingSource::video_parms) {
      line_bit_figure = kind == AdapterKind::colour ? length_between(t.active_chars, t.chars)
                                                    : length_between(t.hsync_start, t.hsync_end);
    }
    if (!width_agrees(retrace, length_between(t.vsync_start, t.vsync_end)) || !width_agrees(line_bit, line_bit_figure)) {
      print_message("vertical retrace %.2f lines, line bit %.2f characters (1 sigma %.2f, %.2f): not what "
                    "the %s give.\n",
                    retrace.value, line_bit.value, retrace.sigma, line_bit.sigma, controller_name(source));
    }
  }
  print_timing_line(t, whole(retrace.value));
  return true;
}
