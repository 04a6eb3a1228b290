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
  // Ctrl+Break: the BIOS's keyboard interrupt empties the buffer, calls
  // int 1Bh, whose DOS handler makes DOS's next check find a Ctrl+C, and
  // then stores the keystroke 0000h. (Ctrl+C is the keystroke 2E03h.)
  bool ctrl_break = false;
};

constexpr uint16_t KEYSTROKE_CTRL_C = 0x2E03;
constexpr uint16_t KEYSTROKE_AFTER_BREAK = 0x0000;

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
  // DOS's check for Ctrl+C, through the console driver: a Ctrl+Break since
  // the last check, or a Ctrl+C keystroke first in the buffer, which DOS
  // reads. True when one was found (and taken).
  bool take_ctrl_c();

 private:
  std::vector<KeyPress> script_;
  std::size_t next_ = 0;  // the first keystroke not yet typed
  std::vector<uint16_t> buffer_;
  bool break_seen_ = false;  // int 1Bh has run since DOS last checked
};

}  // namespace sim
