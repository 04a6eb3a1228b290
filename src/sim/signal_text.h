// A custom video signal written as text (the --signal option), so that
// hardware no BIOS mode has can be tried.
//
//   dot=HZ            dot clock (crystal), in Hz
//   halved[=0|1]      the sequencer halves the dot clock
//   char=N            dots per character, 1 to 64
//   r0=V              Horizontal Total register (decimal or 0x hex)
//   rule=6845|ega|vga characters per line: R0 + 1, R0 + 2 or R0 + 5
//   lines=N           lines per field (a frame when not interlaced)
//   interlace[=0|1]   fields of N + 1/2 lines; the second field's vertical
//                     timing starts half a line later
//   hblank=S-E        characters [S, E) with the display disabled; E may be "end"
//   hretrace=S-E      characters [S, E) of horizontal retrace
//   vblank=S-E        lines [S, E) of a field with the display disabled
//   vretrace=S-E      lines [S, E) of a field in vertical retrace
//   port=colour|mono  0x3DA (bit 0 blanking, bit 3 retrace, CRTC at 0x3D4) or
//                     0x3BA (bit 0 horizontal retrace, bit 7 retrace low, CRTC 0x3B4)
//   linebit=blank|hretrace   what bit 0 follows
//   line=high|low     bit 0 reads 1 inside (high) or outside (low) its window
//   frame=high|low|none      the frame bit during vertical retrace; none: it never changes
//   hsync=+|-, vsync=+|-     the sync polarities on the connector
//
// Items are separated by commas. What is not given comes from the mode the
// machine starts in; windows not given are scaled with the line or field
// length when r0, rule or lines change it.
#pragma once

#include <string_view>

#include "sim/raster.h"

namespace sim {

// Throws std::invalid_argument with a message that names the item.
Signal parse_signal(std::string_view text, const Signal& base);

}  // namespace sim
