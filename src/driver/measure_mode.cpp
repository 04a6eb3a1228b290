#include "driver/measure_mode.h"

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/crtc_guard.h"
#include "timing/horizontal.h"
#include "timing/horizontal_total.h"
#include "timing/object_frequency.h"
#include "timing/pixel_geometry.h"
#include "timing/span_timer.h"
#include "timing/timing_line.h"
#include "timing/vertical.h"

namespace {

// Channel 0 as a free-running down-counter: mode 2 with a reload value of 0,
// which the PIT counts as 65536.
void program_pit() {
  port_out(PIT_COMMAND, PIT_CH0_LOHI_MODE2);
  port_out(PIT_CHANNEL0, 0x00);
  port_out(PIT_CHANNEL0, 0x00);
}

}  // namespace

void flush_keys() {
  while (key_waiting()) key_take();
}

namespace {

// The object phase, the pixel keys, the registers put back and the
// geometry, once the line and frame rates are had.
[[gnu::noinline]] Measured measure_clock(AdapterKind kind, bool auto_stop, const Measured& line, const Measured& frame,
                                         const Extended& pass_ticks, bool* signal_held) {
  ObjectFrequency object = measure_object_frequency(kind, auto_stop, line.hz, pass_ticks);
  bool measured = object.clock.end == PhaseEnd::measured;
  uint8_t ht_restore = horizontal_total_to_restore(object, line.hz);
  crtc_guard.horizontal_total = ht_restore;
  // Without a character clock there is no pixel clock to report; the keys go.
  if (measured) {
    report_pixel_frequencies(object.clock.hz);
  } else {
    flush_keys();
  }
  restore_horizontal_total(kind, ht_restore);
  restore_retrace_end(kind, object);
  crtc_guard.index_port = 0;

  // The line and frame figures stand; with the clock's phase cut short
  // there is no geometry.
  if (measured) {
    Totals totals = report_geometry(line.hz, frame.hz, object.clock.hz);
    // A status bit that stops now has its message and leaves no timing
    // line; the figures above stand, but the run did not end well.
    *signal_held = report_timing(kind, totals, line.hz, object.clock.hz);
  } else if (object.clock.end != PhaseEnd::signal_lost) {
    bool interlaced = false;
    report_scan_lines(line.hz, frame.hz, &interlaced);
  }
  return object.clock;
}

}  // namespace

bool measure_mode(bool auto_stop) {
  uint16_t crtc_base = bda_word(BDA_CRTC_BASE);
  AdapterKind kind = AdapterKind::colour;
  if (crtc_base == CRTC_MONO_INDEX) {
    kind = AdapterKind::monochrome;
  } else if (crtc_base != CRTC_COLOUR_INDEX) {
    print_stderr("Invalid controller port address\n");
    return true;
  }
  program_pit();
  // One pass of an edge wait on this PC: what the sampling of every span
  // allows for.
  uint16_t pass256 = poll_pass_ticks(kind);
  Extended pass_ticks = ext_div(ext_from_u16(pass256), ext_from_u16(POLL_PASSES_TIMED));

  Measured line = measure_horizontal(kind, auto_stop, pass256, pass_ticks);
  flush_keys();
  if (line.end == PhaseEnd::signal_lost) return false;

  // The frame pulses are long enough for every PC: a frame rate can be had
  // where the line pulses were missed.
  bool have_line = line.end == PhaseEnd::measured;
  Measured frame = measure_vertical(kind, auto_stop, have_line ? line.hz : 0, pass256, pass_ticks);
  flush_keys();
  Measured clock = {0, PhaseEnd::no_value, 0};
  bool signal_held = true;
  if (have_line && frame.end == PhaseEnd::measured) {
    clock = measure_clock(kind, auto_stop, line, frame, pass_ticks, &signal_held);
  }
  if (have_line || frame.end == PhaseEnd::measured) report_uncertainty(line, frame, clock);
  return clock.end == PhaseEnd::measured && signal_held;
}