// The simulated PC: one integer clock in picoseconds, from which the PIT
// count and the CRT controller's raster are derived exactly; the BIOS data
// area, video service 00h and the keyboard buffer; selectable faults.
//
// Nothing ticks: every device works out its state from the clock when it is
// asked, so an hour of simulated time drifts by nothing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/raster.h"

namespace sim {

enum class Family : uint8_t { mda, hercules, cga, ega, vga };

// A use of the simulated hardware that the real one would not survive, or
// that the program is known never to make. Thrown so that it cannot pass.
struct Fault : std::logic_error {
  using std::logic_error::logic_error;
};

struct KeyPress {
  uint64_t at_ps;
  uint16_t keystroke;  // low byte ASCII, high byte scan code
};

struct Faults {
  bool pit_stopped = false;        // PIT channel 0 keeps its reload value
  bool line_bit_stuck = false;     // status bit 0 never changes
  bool frame_bit_stuck = false;    // the frame bit (3 colour, 7 mono) never changes
  bool bad_crtc_word = false;      // BIOS data word 0x63 reads 0x0000
  bool r0_writes_ignored = false;  // CRTC register 0x00 keeps its value
};

struct Config {
  Family family = Family::vga;
  int mode = -1;                // BIOS mode at power-on; -1: 3 for cga/ega/vga, 7 for mda/hercules
  std::string signal;           // custom signal (the syntax of --signal); empty: the mode's own
  std::vector<KeyPress> keys;   // in time order
  uint64_t io_ps = 1'000'000;   // cost of one port access
  Faults faults;
};

// The raster as it is now, from its integer parameters.
struct Truth {
  double line_hz, field_hz, char_hz;  // field_hz: vertical retrace rate (= frame rate if not interlaced)
  unsigned chars_per_line;
  double lines_per_field;  // N, or N + 0.5 when interlaced
  bool interlaced;
};

class Machine {
 public:
  explicit Machine(const Config& config);  // invalid config or signal: throws std::invalid_argument

  // The status port is read far more often than anything else; its value is
  // kept until the raster next changes it.
  uint8_t in(uint16_t port) {
    if (port == status_port_ && now_ps_ < status_valid_until_ps_) {
      now_ps_ += io_ps_;
      return status_;
    }
    return in_slow(port);
  }
  void out(uint16_t port, uint8_t value);
  void cli();
  void sti();
  uint16_t bda_word(uint16_t offset);
  uint8_t bda_byte(uint16_t offset);
  void bios_set_mode(uint8_t mode);
  bool bios_key_waiting();
  uint16_t bios_key_take();

  // For tests and the front; these cost no simulated time.
  uint64_t now_ps() const { return now_ps_; }
  void advance_ps(uint64_t ps) { now_ps_ += ps; }
  bool interrupts_enabled() const { return interrupts_enabled_; }
  unsigned keys_buffered() const;
  uint8_t crtc_register(uint8_t index) const;  // what the register holds, readable or not
  uint8_t video_mode() const { return mode_; }
  Truth truth() const;
  Family family() const { return family_; }

 private:
  // Out of line, so that the fast path of in() stays a few instructions.
  [[gnu::noinline]] uint8_t in_slow(uint16_t port);
  uint8_t read_status();
  uint8_t read_pit();
  void write_pit_command(uint8_t value);
  void write_pit_data(uint8_t value);
  uint16_t pit_count_now() const;
  uint8_t read_crtc_data();
  void write_crtc_data(uint8_t value);
  void load_signal(const Signal& signal);
  void apply_mode(uint8_t mode);
  void deliver_keys();
  void bda_put_word(uint16_t offset, uint16_t value);

  // The fast path of in(); kept first so that it shares a cache line.
  uint64_t now_ps_ = 0;
  uint64_t status_valid_until_ps_ = 0;  // the cached status holds before this time
  uint64_t io_ps_;
  uint16_t status_port_ = 0;
  uint8_t status_ = 0;

  Family family_;
  Faults faults_;
  uint8_t mode_ = 0;
  Raster raster_;

  // CRT controller: index/data at crtc_port_ and crtc_port_ + 1.
  uint16_t crtc_port_ = 0x3D4;
  uint8_t crtc_index_ = 0;
  uint8_t crtc_[32] = {};

  // PIT channel 0, programmed by 0x34 then the reload low and high bytes.
  enum class PitLoad : uint8_t { unprogrammed, want_low, want_high, counting };
  PitLoad pit_load_ = PitLoad::unprogrammed;
  uint32_t pit_reload_ = 65536;
  uint8_t pit_reload_low_ = 0;
  uint64_t pit_load_tick_ = 0;  // the PIT input clock edge at which the reload was loaded
  bool pit_latched_ = false;
  bool pit_low_read_ = false;
  uint16_t pit_latch_ = 0;

  uint8_t bda_[256] = {};

  bool interrupts_enabled_ = true;
  std::vector<KeyPress> script_;
  size_t script_next_ = 0;    // the first keystroke not yet typed
  std::vector<uint16_t> key_buffer_;
};

// The machine that the host body of the hardware operations talks to;
// nullptr: none (every operation then throws Fault).
void attach(Machine* machine);
Machine* attached();

// Every BIOS mode of every family with its true values.
struct Profile {
  Family family;
  uint8_t mode;
  uint32_t dot_hz;  // the dot clock the characters are counted at (after any halving)
  uint8_t dots_per_char;
  uint8_t r0;
  unsigned chars;
  unsigned lines;
  double line_hz, frame_hz, char_hz;
};
const std::vector<Profile>& profiles();

// "40.5:8,41:esc,42:1c0d": keystrokes at simulated seconds, in time order.
// A key is one printable character (its ASCII code with its scan code), a
// name (esc, enter, space, tab, backspace, comma, colon) or four hex digits
// giving the whole keystroke word. Throws std::invalid_argument.
std::vector<KeyPress> parse_key_script(std::string_view text);

const char* family_name(Family family);
// "mda", "hercules", "cga", "ega", "vga"; throws std::invalid_argument.
Family parse_family(std::string_view name);
// The BIOS mode a family starts in: 7 for the monochrome cards, else 3.
uint8_t default_mode(Family family);
// True when the family's BIOS sets this mode.
bool mode_supported(Family family, uint8_t mode);

}  // namespace sim
