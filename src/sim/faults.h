// Faults: uses of the simulated hardware that the real one would not
// survive (thrown), and hardware faults that a run may meet (selected).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace sim {

// A use of the simulated hardware that the real one would not survive, or
// that the program is known never to make. Thrown so that it cannot pass.
struct Fault : std::logic_error {
  using std::logic_error::logic_error;
};

constexpr uint64_t NEVER = UINT64_MAX;

// When a hardware fault is in force: over each of its spans, from start_ps
// up to, not including, end_ps. The default is never; ALWAYS is from
// power-on for good. A fault given more than once has a span for each.
struct FaultWindow {
  static constexpr size_t MOST_SPANS = 16;
  struct Span {
    uint64_t start_ps = NEVER;
    uint64_t end_ps = NEVER;
  };

  constexpr FaultWindow() = default;
  constexpr FaultWindow(uint64_t start_ps, uint64_t end_ps) : spans{{start_ps, end_ps}}, count(1) {}

  // Another span beside those held; false when MOST_SPANS are held already.
  bool add(Span span) {
    if (count == MOST_SPANS) return false;
    spans[count++] = span;
    return true;
  }
  bool at(uint64_t t_ps) const {
    for (size_t i = 0; i < count; ++i) {
      if (t_ps >= spans[i].start_ps && t_ps < spans[i].end_ps) return true;
    }
    return false;
  }
  bool ever() const {
    for (size_t i = 0; i < count; ++i) {
      if (spans[i].start_ps < spans[i].end_ps) return true;
    }
    return false;
  }
  // The first time after t_ps at which at() may change; NEVER if none.
  uint64_t next_change_after(uint64_t t_ps) const {
    uint64_t next = NEVER;
    for (size_t i = 0; i < count; ++i) {
      if (t_ps < spans[i].start_ps) next = std::min(next, spans[i].start_ps);
      else if (t_ps < spans[i].end_ps) next = std::min(next, spans[i].end_ps);
    }
    return next;
  }
  // The first span's start; NEVER when there is none.
  uint64_t first_start_ps() const { return count == 0 ? NEVER : spans[0].start_ps; }

  Span spans[MOST_SPANS] = {};
  size_t count = 0;
};

constexpr FaultWindow ALWAYS{0, NEVER};

struct Faults {
  FaultWindow pit_stopped;        // PIT channel 0 stops counting
  FaultWindow line_bit_stuck;     // status bit 0 reads 0
  FaultWindow frame_bit_stuck;    // the frame bit (3 colour, 7 mono) reads 0
  FaultWindow bad_crtc_word;      // BIOS data word 0x63 reads 0x0000
  FaultWindow r0_writes_ignored;  // CRTC register 0x00 keeps its value
  // Every read of the status port gives bits 0 and 3 (and the monochrome
  // frame bit 7 where the card has one) inverted from the read before, with
  // no relation to the raster, as QEMU's default VGA and its Cirrus VGA do.
  FaultWindow status_toggle;
};

// No fault but this one, in force over the window given.
inline Faults only(FaultWindow Faults::*fault, FaultWindow window = ALWAYS) {
  Faults faults;
  faults.*fault = window;
  return faults;
}

// The faults by the names the front and the tests use.
struct FaultName {
  const char* name;
  FaultWindow Faults::*window;
};
constexpr FaultName FAULT_NAMES[] = {
    {"pit-stopped", &Faults::pit_stopped},
    {"line-bit-stuck", &Faults::line_bit_stuck},
    {"frame-bit-stuck", &Faults::frame_bit_stuck},
    {"bad-crtc-word", &Faults::bad_crtc_word},
    {"r0-ignored", &Faults::r0_writes_ignored},
    {"status-toggle", &Faults::status_toggle},
};

}  // namespace sim
