// The BIOS data area at segment 0x40: 256 bytes that the BIOS keeps.
#pragma once

#include <cstdint>

#include "sim/faults.h"
#include "sim/hex.h"

namespace sim {

class BiosDataArea {
 public:
  static constexpr uint16_t SIZE = 256;

  uint8_t byte(uint16_t offset) const {
    if (offset >= SIZE) throw Fault("BIOS data area read at 0x40:" + hex(offset, 4) + ", past its 256 bytes");
    return bytes_[offset];
  }
  void put_byte(uint16_t offset, uint8_t value) { bytes_[offset] = value; }
  void put_word(uint16_t offset, uint16_t value) {
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
  }

 private:
  uint8_t bytes_[SIZE] = {};
};

}  // namespace sim
