// The simulated PC: one integer clock in picoseconds and the devices on its
// bus, each deriving its state from the clock when it is asked: PIT channel
// 0 (pit.h), the CRT controller's registers (crtc.h) and raster (raster.h),
// the BIOS data area (bios_data_area.h), BIOS video service 00h
// (bios_modes.h) and the keyboard (keyboard.h); hardware faults with a time
// of onset (faults.h).
//
// Nothing ticks, so an hour of simulated time drifts by nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bios_data_area.h"
#include "sim/bios_tables.h"
#include "sim/crtc.h"
#include "sim/family.h"
#include "sim/dos_host.h"
#include "sim/faults.h"
#include "sim/keyboard.h"
#include "sim/pit.h"
#include "sim/raster.h"
#include "sim/signal_timing.h"
#include "sim/status_cache.h"
#include "sim/wide.h"

namespace sim {

struct Config {
  Family family = Family::vga;
  int mode = -1;                // BIOS mode at power-on; -1: the family's default
  std::string signal;           // custom signal (the syntax of --signal); empty: the mode's own
  std::vector<KeyPress> keys;   // in time order
  uint64_t io_ps = 1'000'000;   // cost of one port access
  // Cost of one access to the PIT's ports (0x40, 0x43), 0: io_ps. Each access
  // costs the time to the program's next one, so that a slow processor's
  // code between a latch and the next status read is charged here.
  uint64_t pit_io_ps = 0;
  // A write to register 0x00 reaches the raster this long after it is made
  // (DOSBox 0.74's CGA-class machines: about 50 ms); 0: at once.
  uint64_t r0_delay_ps = 0;
  DosHost dos_host = DosHost::dos;  // what the DOS and multiplex queries answer
  // What the CRT controller's write-only registers and its index port read
  // (0x00 or 0xFF); -1: the family's own (0x00 on a 6845, 0xFF on the EGA).
  int crtc_reads = -1;
  Faults faults;
  // False: a BIOS without the video tables a program reads, int 1Dh 0000:0000
  // and no EGA save pointer.
  bool video_tables = true;
  // The processor taken away for stall_ps at a time (a descheduled virtual
  // processor, a system-management interrupt), the stalls starting at
  // intervals drawn evenly from 0 to twice stall_every_ps with a fixed seed,
  // so that a run repeats; 0: never.
  uint64_t stall_ps = 0;
  uint64_t stall_every_ps = 0;
};

// The raster as it is now, from its integer parameters.
struct Truth {
  double line_hz, field_hz, char_hz;  // field_hz: vertical retrace rate (= frame rate if not interlaced)
  unsigned chars_per_line;
  double lines_per_field;  // N, or N + 0.5 when interlaced
  bool interlaced;
};

// A write to the CRT controller's data port, as the bus saw it.
struct CrtcWrite {
  uint64_t at_ps;
  uint8_t index;
  uint8_t value;
};

class Machine {
 public:
  explicit Machine(const Config& config);  // invalid config or signal: throws std::invalid_argument

  // The status port is read far more often than anything else; its value is
  // kept, as a number of reads, until the raster (or a fault, or a delayed
  // write) next changes it.
  uint8_t in(uint16_t port) {
    uint8_t value;
    if (cached_status_read(*status_cache_, port, &value)) return value;
    return in_slow(port);
  }
  // A read that the cache does not answer.
  [[gnu::noinline]] uint8_t in_slow(uint16_t port);
  // Moves the status cache to *cache (the attached machine's, sim::attach),
  // or back into the machine with nullptr; the place left gives no read.
  void keep_status_cache_at(StatusCache* cache) { status_cache_.move_to(cache); }
  void out(uint16_t port, uint8_t value);
  void cli();
  void sti();
  uint16_t bda_word(uint16_t offset);
  uint8_t bda_byte(uint16_t offset);
  // A read of memory in the first megabyte: the interrupt vectors, the BIOS
  // data area and the BIOS's video tables (bios_tables.h); 0xFF elsewhere.
  uint8_t memory_byte(uint16_t segment, uint16_t offset);
  void bios_set_mode(uint8_t mode);
  bool bios_key_waiting();
  uint16_t bios_key_take();
  // DOS's Ctrl+C check at a write to the console: true when Ctrl+C or
  // Ctrl+Break was typed (and DOS took it). It costs no simulated time: the
  // write it belongs to costs none either.
  bool dos_take_ctrl_c();
  // The int 23h handler the program hooked (nullptr: DOS's own, which ends
  // the program with status 0): returns the exit status it ends with.
  using BreakHandler = int (*)();
  void set_break_handler(BreakHandler handler) { break_handler_ = handler; }
  BreakHandler break_handler() const { return break_handler_; }

  // For tests and the front; these cost no simulated time.
  uint64_t now_ps() const { return now_ps_ + reads_taken() * io_ps_; }
  void advance_ps(uint64_t ps) {
    drop_status_cache();
    now_ps_ += ps;
  }
  bool interrupts_enabled() const { return interrupts_enabled_; }
  unsigned keys_buffered() const { return keyboard_.buffered(now_ps(), interrupts_enabled_); }
  // What a CRTC register holds, readable or not, and what the BIOS put
  // there at the last mode set (for a custom signal, its register 0x00).
  uint8_t crtc_register(uint8_t index) const { return crtc_.stored(index); }
  uint8_t bios_crtc_register(uint8_t index) const { return crtc_.as_programmed(index); }
  uint8_t sequencer_register(uint8_t index) const { return index < 5 ? sequencer_[index] : 0xFF; }
  uint8_t sequencer_index() const { return sequencer_index_; }
  uint8_t misc_output_register() const { return misc_output_; }
  // Every write to the CRTC data port since power-on, taken or not.
  const std::vector<CrtcWrite>& crtc_writes() const { return crtc_writes_; }
  // CLI instructions since power-on: one per span timed, and one each for
  // the poll pass and the frame a run times before its first frame span.
  uint64_t interrupt_masks() const { return interrupt_masks_; }
  uint8_t video_mode() const { return mode_; }
  Truth truth() const;
  Family family() const { return family_; }
  DosHost dos_host() const { return dos_host_; }

 private:
  // A read of any port but the status port, out of line so that the status
  // port's path in in_slow stays short.
  [[gnu::noinline]] uint8_t in_other(uint16_t port);
  // The status reads taken from the cache since it was last filled.
  uint64_t reads_taken() const {
    return static_cast<uint64_t>(reads_given_ - std::max<int64_t>(status_cache_->reads_left, 0));
  }
  void sync_clock() {
    now_ps_ += reads_taken() * io_ps_;
    reads_given_ = std::max<int64_t>(status_cache_->reads_left, 0);
  }
  // The clock brought up to date and no more reads from the cache: every
  // operation but a cached read starts with it, as it may move the clock by
  // other than a status read or change what the status port shows. The next
  // read of the status port fills the cache again.
  void drop_status_cache() {
    sync_clock();
    status_cache_->reads_left = 0;
    reads_given_ = 0;
    if (now_ps_ >= next_stall_ps_) take_stalls();
  }
  // The stalls due by now: the clock moves on past each.
  void take_stalls();
  // The status now; the cache then gives it to every read before valid_until_ps.
  uint8_t read_status(uint64_t* valid_until_ps);
  // The status as the faults in force change it, and until when they do.
  [[gnu::noinline]] uint8_t with_status_faults(uint8_t value, uint64_t* valid_until_ps);
  void write_crtc_data(uint8_t value);
  void apply_due_r0_writes();  // call when now_ps_ >= next_r0_due_ps_
  void load_signal(const Signal& signal);
  void apply_mode(uint8_t mode, const std::string& custom_signal);

  StatusCacheSlot status_cache_;  // its value is also the last one the status port gave
  int64_t reads_given_ = 0;  // status_cache_->reads_left when the clock was last synced
  uint64_t now_ps_ = 0;        // the clock when it was last synced
  uint64_t io_ps_;
  uint64_t pit_io_ps_;
  Reciprocal io_reciprocal_;  // of io_ps_

  Family family_;
  Faults faults_;
  bool status_faults_;  // a fault that changes the status port is ever in force
  uint8_t mode_ = 0;
  Raster raster_;
  Crtc crtc_;
  // The sequencer's five registers and its index, and the miscellaneous
  // output, as the mode set programmed them.
  uint8_t sequencer_index_ = 0;
  uint8_t sequencer_[5] = {};
  uint8_t misc_output_ = 0;
  bool video_tables_;
  Pit pit_;
  BiosDataArea bda_;
  BiosMemory bios_memory_;
  Keyboard keyboard_;
  bool interrupts_enabled_ = true;

  struct PendingR0 {
    uint64_t at_ps;
    uint8_t value;
  };
  uint64_t r0_delay_ps_;
  DosHost dos_host_;
  std::deque<PendingR0> pending_r0_;  // in time order
  uint64_t next_r0_due_ps_ = NEVER;   // when the first of them reaches the raster
  std::vector<CrtcWrite> crtc_writes_;
  uint64_t interrupt_masks_ = 0;
  uint64_t stall_ps_;
  uint64_t stall_every_ps_;
  uint64_t next_stall_ps_ = NEVER;
  uint64_t stall_random_ = 0x2545F4914F6CDD1Dull;  // the seed
  BreakHandler break_handler_ = nullptr;
};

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
  SignalTiming timing;  // as the BIOS programs the mode
};
const std::vector<Profile>& profiles();

// "40.5:8,41:esc,42:1c0d": keystrokes at simulated seconds, in time order.
// A key is one printable character (its ASCII code with its scan code), a
// name (esc, enter, space, tab, backspace, comma, colon, ctrl-c,
// ctrl-break) or four hex digits
// giving the whole keystroke word. Throws std::invalid_argument.
std::vector<KeyPress> parse_key_script(std::string_view text);

}  // namespace sim
