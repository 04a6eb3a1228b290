// The keyboard as the BIOS keeps it: keystrokes typed at given simulated
// times enter the BIOS's 16-word ring buffer when their interrupt is taken,
// that is at once with interrupts enabled, else at the next STI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct KeyPress {
  uint64_t at_ps;
  uint16_t keystroke;  // low byte ASCII, high byte scan code
};

class Keyboard {
 public:
  // The keystrokes in time order; throws std::invalid_argument otherwise.
  explicit Keyboard(std::vector<KeyPress> script);

  // Takes the interrupts of every keystroke typed by now_ps.
  void deliver(uint64_t now_ps);
  bool waiting() const { return !buffer_.empty(); }
  // The oldest keystroke; the buffer must not be empty.
  uint16_t take();
  // What the buffer holds at now_ps, with the keystrokes whose interrupts
  // would be taken at once if interrupts are enabled.
  unsigned buffered(uint64_t now_ps, bool interrupts_enabled) const;

 private:
  std::vector<KeyPress> script_;
  std::size_t next_ = 0;  // the first keystroke not yet typed
  std::vector<uint16_t> buffer_;
};

}  // namespace sim
