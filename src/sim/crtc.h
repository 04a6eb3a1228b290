// The CRT controller's register file: an index port and a data port, the
// registers at their real widths, what a read gives on each family, and the
// VGA's write lock. The raster follows register 0x00 (the machine tells it);
// the other registers are kept for what the program reads and for tests.
#pragma once

#include <cstdint>

#include "sim/family.h"

namespace sim {

// Register indices. 0x01-0x12 are named as the EGA and VGA use them; on a
// 6845 index 0x01 is the characters displayed, 0x02 the horizontal sync
// position, and 0x10/0x11 are the light pen (R16/R17).
constexpr uint8_t CRTC_HORIZONTAL_TOTAL = 0x00;
constexpr uint8_t CRTC_HORIZONTAL_DISPLAY_END = 0x01;
constexpr uint8_t CRTC_START_HORIZONTAL_BLANKING = 0x02;
constexpr uint8_t CRTC_START_HORIZONTAL_RETRACE = 0x04;
constexpr uint8_t CRTC_VERTICAL_TOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_VERTICAL_RETRACE_START = 0x10;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;
constexpr uint8_t CRTC_VERTICAL_DISPLAY_END = 0x12;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr unsigned CRTC_MAX_REGISTERS = 32;
// The light pen latch (6845 R16-R17, EGA 0x10-0x11): 0 from power-on, as
// no light pen strobe is modelled.
constexpr uint8_t LIGHT_PEN_LATCH = 0x00;

// A BIOS's full set of register values for a mode.
struct CrtcValues {
  uint8_t value[CRTC_MAX_REGISTERS];
};

class Crtc {
 public:
  // write_only_reads: what a write-only register and the index port read
  // (the family's own when -1).
  explicit Crtc(Family family, int write_only_reads = -1)
      : traits_(traits(family)),
        write_only_reads_(write_only_reads < 0 ? traits_.write_only_reads : static_cast<uint8_t>(write_only_reads)) {}

  uint16_t index_port() const { return index_port_; }
  bool is_index(uint16_t port) const { return port == index_port_; }
  bool is_data(uint16_t port) const { return port == index_port_ + 1; }

  uint8_t read_index() const { return traits_.reads == CrtcReads::all ? index_ : write_only_reads_; }
  void write_index(uint8_t index) { index_ = index; }
  uint8_t index() const { return index_; }
  uint8_t read_data() const;
  // False when the write goes nowhere: no such register, or locked.
  bool accepts_write() const;
  void store(uint8_t value) { registers_[index_] = value; }

  // A BIOS mode set: every register, the index port, and the index 0.
  void program(const CrtcValues& values, uint16_t index_port);

  // What a register holds, readable or not; what the last mode set put there.
  uint8_t stored(uint8_t index) const { return index < CRTC_MAX_REGISTERS ? registers_[index] : 0xFF; }
  uint8_t as_programmed(uint8_t index) const {
    return index < CRTC_MAX_REGISTERS ? programmed_.value[index] : 0xFF;
  }

 private:
  const FamilyTraits& traits_;
  uint8_t write_only_reads_;
  uint16_t index_port_ = 0x3D4;
  uint8_t index_ = 0;
  uint8_t registers_[CRTC_MAX_REGISTERS] = {};
  CrtcValues programmed_{};
};

}  // namespace sim
