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
    if (script_[next_].ctrl_break) {
      buffer_.clear();
      break_seen_ = true;
      buffer_.push_back(KEYSTROKE_AFTER_BREAK);
    } else if (buffer_.size() < KEY_BUFFER_SLOTS) {
      buffer_.push_back(script_[next_].keystroke);
    }
    ++next_;  // a full buffer drops the keystroke (the BIOS beeps)
  }
}

bool Keyboard::take_ctrl_c() {
  if (break_seen_) {
    break_seen_ = false;
    return true;
  }
  if (!buffer_.empty() && (buffer_.front() & 0xFF) == (KEYSTROKE_CTRL_C & 0xFF)) {
    take();
    return true;
  }
  return false;
}

uint16_t Keyboard::take() {
  const uint16_t keystroke = buffer_.front();
  buffer_.erase(buffer_.begin());
  return keystroke;
}

unsigned Keyboard::buffered(uint64_t now_ps, bool interrupts_enabled) const {
  size_t count = buffer_.size();
  if (interrupts_enabled) {
    for (size_t i = next_; i < script_.size() && script_[i].at_ps <= now_ps; ++i) {
      count = script_[i].ctrl_break ? 1 : count + 1;
    }
  }
  return static_cast<unsigned>(std::min<size_t>(count, KEY_BUFFER_SLOTS));
}

}  // namespace sim
