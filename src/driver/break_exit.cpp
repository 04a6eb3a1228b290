// The C++ body of the int 23h handler, for the simulated PC and RAST386.COM;
// RASTIMER.COM's is runtime/dos86/startup.asm's com_break, which does the
// same in 8086 code.
#include "driver/break_exit.h"

#include "driver/measure_mode.h"
#include "hw/video_ports.h"
#include "runtime/console.h"
#include "timing/crtc_guard.h"

int rastimer_break() {
  if (crtc_guard.index_port != 0) {
    // Register 0x00 first: on a VGA, register 0x11's bit 7 protects it.
    crtc_write(crtc_guard.index_port, CRTC_HORIZONTAL_TOTAL, crtc_guard.horizontal_total);
    if (crtc_guard.retrace_end != 0xFF) {
      crtc_write(crtc_guard.index_port, CRTC_VERTICAL_RETRACE_END, crtc_guard.retrace_end);
    }
    crtc_guard.index_port = 0;
  }
  flush_keys();
  console_flush();
  return EXIT_BROKEN;
}
