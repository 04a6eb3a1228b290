// The CRT controller registers a run has changed, kept where Ctrl+C or
// Ctrl+Break (driver/break_exit.h) finds them, so that the registers are
// put back wherever the break comes. The 8086 platform's int 23h handler
// (runtime/dos86/startup.asm) reads the fields at the offsets below.
#pragma once

#include <stdint.h>

struct CrtcGuard {
  uint16_t index_port;       // offset 0: 0 while nothing is to be put back
  uint8_t horizontal_total;  // offset 2: what register 0x00 gets back
  uint8_t retrace_end;       // offset 3: what register 0x11 gets back; 0xFF: it was never written
};

// Set by the object phase before its first register write, emptied by
// measure_mode once it has written the registers back itself.
extern CrtcGuard crtc_guard;
