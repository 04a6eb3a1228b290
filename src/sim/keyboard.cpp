#include "sim/keyboard.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

constexpr unsigned KEY_BUFFER_SLOTS = 15;  // 16 words of ring buffer, one always free

}  // namespace

Keyboard::Keyboard(std::vector<KeyPress> script) : script_(std::move(script)) {
  for (size_t i = 1; i < script_.size(); ++i) {
    if (script_[i].at_ps < script_[i - 1].at_ps) {
      throw std::invalid_argument("keystrokes must be given in time order");
    }
  }
}

void Keyboard::deliver(uint64_t now_ps) {
  while (next_ < script_.size() && script_[next_].at_ps <= now_ps) {
    if (buffer_.size() < KEY_BUFFER_SLOTS) buffer_.push_back(script_[next_].keystroke);
    ++next_;  // a full buffer drops the keystroke (the BIOS beeps)
  }
}

uint16_t Keyboard::take() {
  const uint16_t keystroke = buffer_.front();
  buffer_.erase(buffer_.begin());
  return keystroke;
}

unsigned Keyboard::buffered(uint64_t now_ps, bool interrupts_enabled) const {
  size_t count = buffer_.size();
  if (interrupts_enabled) {
    for (size_t i = next_; i < script_.size() && script_[i].at_ps <= now_ps; ++i) ++count;
  }
  return static_cast<unsigned>(std::min<size_t>(count, KEY_BUFFER_SLOTS));
}

}  // namespace sim
