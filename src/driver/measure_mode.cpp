#include "driver/measure_mode.h"

#include "hw/pc_hw.h"
#include "hw/pit.h"
#include "runtime/console.h"
#include "timing/horizontal.h"
#include "timing/horizontal_total.h"
#include "timing/object_frequency.h"
#include "timing/pixel_geometry.h"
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

  Measured line = measure_horizontal(kind, auto_stop);
  flush_keys();
  if (line.end != PhaseEnd::measured) return false;

  Measured frame = measure_vertical(kind, auto_stop, line.hz);
  flush_keys();
  if (frame.end != PhaseEnd::measured) return false;

  ObjectFrequency object = measure_object_frequency(kind, auto_stop, line.hz);
  bool measured = object.clock.end == PhaseEnd::measured;
  // Without a character clock there is no pixel clock to report; the keys go.
  if (measured) {
    report_pixel_frequencies(object.clock.hz);
  } else {
    flush_keys();
  }
  restore_horizontal_total(kind, horizontal_total_to_restore(object, line.hz));
  restore_retrace_end(kind, object);
  if (object.clock.end == PhaseEnd::signal_lost) return false;

  if (measured) {
    report_geometry(line.hz, frame.hz, object.clock.hz);
  } else {
    report_scan_lines(line.hz, frame.hz);
  }
  return measured;
}
