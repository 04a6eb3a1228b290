#include "sim/crtc.h"

#include <algorithm>

#include "sim/names.h"

namespace sim {

uint8_t Crtc::read_data() const {
  // No register there: nothing drives the bus.
  if (index_ >= traits_.crtc_registers) return 0xFF;
  switch (traits_.reads) {
    case CrtcReads::all: return registers_[index_];
    case CrtcReads::mc6845:
      if (index_ == 0x0E || index_ == 0x0F) return registers_[index_];
      if (index_ == 0x10 || index_ == 0x11) return LIGHT_PEN_LATCH;
      return write_only_reads_;
    case CrtcReads::ega:
      if (index_ >= 0x0C && index_ <= 0x0F) return registers_[index_];
      if (index_ == 0x10 || index_ == 0x11) return LIGHT_PEN_LATCH;
      return write_only_reads_;
  }
  return write_only_reads_;
}

bool Crtc::accepts_write() const {
  if (index_ >= traits_.crtc_registers) return false;
  if (traits_.light_pen_read_only && (index_ == 0x10 || index_ == 0x11)) return false;
  return !(traits_.protect_lock && index_ <= 0x07 &&
           (registers_[CRTC_VERTICAL_RETRACE_END] & CRTC_PROTECT_0_TO_7) != 0);
}

void Crtc::program(const CrtcValues& values, uint16_t index_port) {
  std::copy(std::begin(values.value), std::end(values.value), std::begin(registers_));
  programmed_ = values;
  index_port_ = index_port;
  index_ = 0;
}

}  // namespace sim
