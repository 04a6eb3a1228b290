// Colour or monochrome: which CRT controller and status port a run talks to.
#pragma once

#include <stdint.h>

#include "hw/video_ports.h"

enum class AdapterKind : uint8_t { colour, monochrome };

inline uint16_t status_port(AdapterKind kind) {
  return kind == AdapterKind::colour ? STATUS_COLOUR : STATUS_MONO;
}

inline uint8_t frame_bit(AdapterKind kind) {
  return kind == AdapterKind::colour ? STATUS_COLOUR_FRAME_BIT : STATUS_MONO_FRAME_BIT;
}

inline uint16_t crtc_index_port(AdapterKind kind) {
  return kind == AdapterKind::colour ? CRTC_COLOUR_INDEX : CRTC_MONO_INDEX;
}

// Register 0x00 is write-only on 6845 and EGA controllers. Where neither the
// BIOS's table nor the measured line lengths give its value, the 80-column
// text value of each kind is written back.
inline uint8_t horizontal_total_fallback(AdapterKind kind) {
  return kind == AdapterKind::colour ? 0x71 : 0x61;
}
