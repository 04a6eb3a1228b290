#include "sim/crtc.h"

#include <algorithm>

#include "sim/names.h"

namespace sim {

uint8_t Crtc::read_data() const {
  // A write-only register leaves the data bus floating: 0xFF.
  if (!traits_.registers_read_back || index_ >= traits_.crtc_registers) return 0xFF;
  return registers_[index_];
}

bool Crtc::accepts_write() const {
  if (index_ >= traits_.crtc_registers) return false;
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
