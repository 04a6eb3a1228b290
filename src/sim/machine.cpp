#include "sim/machine.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim/bios_modes.h"
#include "sim/signal_text.h"

namespace sim {

namespace {

constexpr uint64_t PS_PER_NS = 1'000;
constexpr uint64_t PS_PER_US = 1'000'000;
constexpr uint64_t PS_PER_MS = 1'000'000'000;

// What the BIOS and the processor take, in simulated time.
constexpr uint64_t MODE_SET_PS = 20 * PS_PER_MS;       // programs the CRTC, clears video memory
constexpr uint64_t MODE_SET_KEEP_PS = 2 * PS_PER_MS;   // mode bit 7: video memory kept
constexpr uint64_t MODE_REFUSED_PS = 20 * PS_PER_US;   // looked up and not found
constexpr uint64_t KEY_WAITING_PS = 3 * PS_PER_US;     // int 16h AH=01h
constexpr uint64_t KEY_TAKE_PS = 4 * PS_PER_US;        // int 16h AH=00h
constexpr uint64_t INTERRUPT_FLAG_PS = 100 * PS_PER_NS;  // CLI or STI
constexpr uint64_t BDA_READ_PS = 200 * PS_PER_NS;      // one memory read at 0x40:offset

// PIT: the input clock is the 14.31818 MHz crystal divided by 12, exactly
// 3579545 / 3 Hz; a tick lasts 3 * 10^12 / 3579545 ps.
constexpr uint64_t PIT_HZ_TIMES_3 = 3'579'545;
constexpr uint64_t PS_TIMES_3 = 3'000'000'000'000;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CHANNEL1 = 0x41;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t PIT_COMMAND = 0x43;
constexpr uint8_t PIT_PROGRAM_CHANNEL0_MODE2 = 0x34;  // channel 0, low then high byte, mode 2, binary
constexpr uint8_t PIT_LATCH_CHANNEL0 = 0x00;

// CRT controller.
constexpr uint8_t CRTC_HORIZONTAL_TOTAL = 0x00;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;
constexpr uint8_t CRTC_PROTECT = 0x80;  // in 0x11 on the VGA: registers 0x00-0x07 ignore writes

constexpr uint16_t BDA_SIZE = 256;
constexpr uint16_t BDA_VIDEO_MODE = 0x49;
constexpr uint16_t BDA_COLUMNS = 0x4A;
constexpr uint16_t BDA_CRTC_PORT = 0x63;

constexpr unsigned KEY_BUFFER_SLOTS = 15;  // 16 words of ring buffer, one always free

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Edges of the PIT input clock from time 0 up to and including t_ps. Every
// 3 s hold exactly 3579545 of them; the rest of the product fits 64 bits.
uint64_t pit_edges_by(uint64_t t_ps) {
  return t_ps / PS_TIMES_3 * PIT_HZ_TIMES_3 + t_ps % PS_TIMES_3 * PIT_HZ_TIMES_3 / PS_TIMES_3;
}

unsigned crtc_registers(Family family) {
  return family == Family::ega || family == Family::vga ? 25 : 18;
}

}  // namespace

Machine::Machine(const Config& config) : io_ps_(config.io_ps), family_(config.family), faults_(config.faults) {
  if (io_ps_ == 0) throw std::invalid_argument("a port access must take some time (io_ps 0)");
  const int mode = config.mode == -1 ? default_mode(family_) : config.mode;
  if (mode < 0 || mode > 0x7F || !mode_supported(family_, static_cast<uint8_t>(mode))) {
    throw std::invalid_argument("mode " + hex(static_cast<unsigned>(mode), 2) + " is not a mode of the " +
                                family_name(family_) + " BIOS");
  }
  for (size_t i = 1; i < config.keys.size(); ++i) {
    if (config.keys[i].at_ps < config.keys[i - 1].at_ps) {
      throw std::invalid_argument("keystrokes must be given in time order");
    }
  }
  script_ = config.keys;
  apply_mode(static_cast<uint8_t>(mode));
  if (!config.signal.empty()) load_signal(parse_signal(config.signal, raster_.signal()));
}

uint8_t Machine::in_slow(uint16_t port) {
  uint8_t value = 0xFF;  // nothing answers: the bus floats high
  if (port == status_port_) {
    value = read_status();
  } else if (port == PIT_CHANNEL0) {
    value = read_pit();
  } else if (port == PIT_CHANNEL1 || port == PIT_CHANNEL2 || port == PIT_COMMAND) {
    throw Fault("read of PIT port " + hex(port, 2) + ": only channel 0 at 0x40 is read, after a latch");
  } else if (port == crtc_port_) {
    if (family_ == Family::vga) value = crtc_index_;  // the 6845's and the EGA's index is write-only
  } else if (port == crtc_port_ + 1) {
    value = read_crtc_data();
  }
  now_ps_ += io_ps_;
  return value;
}

uint8_t Machine::read_status() {
  uint8_t value = raster_.status_at(now_ps_, &status_valid_until_ps_);
  if (faults_.line_bit_stuck) value = static_cast<uint8_t>(value & ~0x01);
  if (faults_.frame_bit_stuck) value = static_cast<uint8_t>(value & ~raster_.signal().frame_mask);
  status_ = value;
  return value;
}

void Machine::out(uint16_t port, uint8_t value) {
  if (port == PIT_COMMAND) {
    write_pit_command(value);
  } else if (port == PIT_CHANNEL0) {
    write_pit_data(value);
  } else if (port == PIT_CHANNEL1 || port == PIT_CHANNEL2) {
    throw Fault("write to PIT port " + hex(port, 2) + ": only channel 0 is used");
  } else if (port == crtc_port_) {
    crtc_index_ = value;
  } else if (port == crtc_port_ + 1) {
    write_crtc_data(value);
  }
  now_ps_ += io_ps_;
}

// --- PIT channel 0 ---------------------------------------------------------

uint16_t Machine::pit_count_now() const {
  if (faults_.pit_stopped) return static_cast<uint16_t>(pit_reload_);
  const uint64_t edges = pit_edges_by(now_ps_);
  const uint64_t ticks = edges > pit_load_tick_ ? edges - pit_load_tick_ : 0;
  // Mode 2 counts N, N - 1, ..., 1 and loads N again; N = 65536 reads as 0.
  return static_cast<uint16_t>(pit_reload_ - ticks % pit_reload_);
}

void Machine::write_pit_command(uint8_t value) {
  if (value == PIT_PROGRAM_CHANNEL0_MODE2) {
    if (pit_load_ == PitLoad::want_low || pit_load_ == PitLoad::want_high) {
      throw Fault("PIT command 0x34 while the previous reload value is still incomplete");
    }
    if (pit_latched_) throw Fault("PIT command 0x34 while a latched count is still unread");
    pit_load_ = PitLoad::want_low;
    return;
  }
  if (value == PIT_LATCH_CHANNEL0) {
    if (pit_load_ != PitLoad::counting) {
      throw Fault("PIT latch (0x00 to 0x43) before channel 0 was programmed with 0x34 and its reload value");
    }
    if (pit_latched_) throw Fault("PIT latch (0x00 to 0x43) while the last latched count is still unread");
    pit_latch_ = pit_count_now();
    pit_latched_ = true;
    pit_low_read_ = false;
    return;
  }
  throw Fault("PIT command " + hex(value, 2) + " to 0x43: only 0x34 (program channel 0) and 0x00 (latch) are used");
}

void Machine::write_pit_data(uint8_t value) {
  if (pit_load_ == PitLoad::want_low) {
    pit_reload_low_ = value;
    pit_load_ = PitLoad::want_high;
    return;
  }
  if (pit_load_ == PitLoad::want_high) {
    const uint32_t reload = static_cast<uint32_t>(value) << 8 | pit_reload_low_;
    if (reload == 1) throw Fault("PIT reload value 1: mode 2 needs at least 2");
    pit_reload_ = reload == 0 ? 65536 : reload;
    // The count is loaded at the next edge of the input clock and falls at each one after it.
    pit_load_tick_ = pit_edges_by(now_ps_) + 1;
    pit_load_ = PitLoad::counting;
    return;
  }
  throw Fault("write of " + hex(value, 2) + " to PIT port 0x40 without the command 0x34 before it");
}

uint8_t Machine::read_pit() {
  if (!pit_latched_) {
    throw Fault("read of PIT port 0x40 without a latch: each latch (0x00 to 0x43) gives one low and one high byte");
  }
  if (!pit_low_read_) {
    pit_low_read_ = true;
    return static_cast<uint8_t>(pit_latch_);
  }
  pit_latched_ = false;
  return static_cast<uint8_t>(pit_latch_ >> 8);
}

// --- CRT controller --------------------------------------------------------

uint8_t Machine::read_crtc_data() {
  // Only the VGA reads its registers back; the 6845's and (in this model)
  // the EGA's data port gives 0xFF.
  if (family_ != Family::vga || crtc_index_ >= crtc_registers(family_)) return 0xFF;
  return crtc_[crtc_index_];
}

void Machine::write_crtc_data(uint8_t value) {
  const uint8_t index = crtc_index_;
  if (index >= crtc_registers(family_)) return;
  if (family_ == Family::vga && index <= 0x07 && (crtc_[CRTC_VERTICAL_RETRACE_END] & CRTC_PROTECT) != 0) return;
  if (index == CRTC_HORIZONTAL_TOTAL) {
    if (faults_.r0_writes_ignored) return;
    crtc_[index] = value;
    raster_.write_r0(value, now_ps_);
    status_valid_until_ps_ = 0;
    return;
  }
  crtc_[index] = value;
}

uint8_t Machine::crtc_register(uint8_t index) const { return index < sizeof crtc_ ? crtc_[index] : 0xFF; }

// --- BIOS ------------------------------------------------------------------

void Machine::load_signal(const Signal& signal) {
  raster_.start(signal, now_ps_);
  status_port_ = signal.status_port;
  status_valid_until_ps_ = 0;
  crtc_port_ = crtc_port_for(signal);
  crtc_[CRTC_HORIZONTAL_TOTAL] = signal.r0;
  bda_put_word(BDA_CRTC_PORT, crtc_port_);
}

void Machine::apply_mode(uint8_t mode) {
  const BiosMode& entry = *find_bios_mode(family_, mode);
  const Signal& s = entry.signal;
  mode_ = mode;
  std::fill(std::begin(crtc_), std::end(crtc_), uint8_t{0});
  // The BIOS's register values as far as this model has them: display end,
  // horizontal retrace, vertical total, retrace start and end, display end.
  const bool ega_or_vga = s.rule != CharRule::crtc6845;
  crtc_[0x01] = static_cast<uint8_t>(ega_or_vga ? entry.columns - 1 : entry.columns);
  crtc_[0x02] = static_cast<uint8_t>(s.hretrace.start);
  if (ega_or_vga) {
    crtc_[0x04] = static_cast<uint8_t>(s.hretrace.start);
    const unsigned total = s.lines - 2u, display_end = s.vblank.start - 1u, retrace = s.vretrace.start;
    crtc_[0x06] = static_cast<uint8_t>(total);
    // Overflow: bits 8 and 9 of the vertical counts; bit 4 is bit 8 of the line compare (0x3FF).
    crtc_[0x07] = static_cast<uint8_t>((total >> 8 & 1) | (display_end >> 7 & 2) | (retrace >> 6 & 4) |
                                       (display_end >> 5 & 8) | 0x10 | (total >> 4 & 0x20) |
                                       (display_end >> 3 & 0x40) | (retrace >> 2 & 0x80));
    crtc_[0x10] = static_cast<uint8_t>(retrace);
    crtc_[CRTC_VERTICAL_RETRACE_END] = static_cast<uint8_t>(s.vretrace.end & 0x0F);
    crtc_[0x12] = static_cast<uint8_t>(display_end);
  }
  // The VGA BIOS leaves registers 0x00-0x07 protected after every mode set.
  if (family_ == Family::vga) crtc_[CRTC_VERTICAL_RETRACE_END] |= CRTC_PROTECT;
  crtc_index_ = 0;
  bda_[BDA_VIDEO_MODE] = mode;
  bda_put_word(BDA_COLUMNS, entry.columns);
  load_signal(s);
}

void Machine::bios_set_mode(uint8_t mode) {
  const uint8_t number = mode & 0x7F;
  const bool clear = (mode & 0x80) == 0;
  if (!mode_supported(family_, number)) {
    now_ps_ += MODE_REFUSED_PS;  // nothing changes
    return;
  }
  now_ps_ += clear ? MODE_SET_PS : MODE_SET_KEEP_PS;
  apply_mode(number);
}

void Machine::bda_put_word(uint16_t offset, uint16_t value) {
  bda_[offset] = static_cast<uint8_t>(value);
  bda_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t Machine::bda_byte(uint16_t offset) {
  if (offset >= BDA_SIZE) throw Fault("BIOS data area read at 0x40:" + hex(offset, 4) + ", past its 256 bytes");
  now_ps_ += BDA_READ_PS;
  if (faults_.bad_crtc_word && (offset == BDA_CRTC_PORT || offset == BDA_CRTC_PORT + 1)) return 0;
  return bda_[offset];
}

uint16_t Machine::bda_word(uint16_t offset) {
  if (offset + 1 >= BDA_SIZE) throw Fault("BIOS data area read at 0x40:" + hex(offset, 4) + ", past its 256 bytes");
  const uint8_t low = bda_byte(offset);
  const uint8_t high = bda_byte(static_cast<uint16_t>(offset + 1));
  now_ps_ -= BDA_READ_PS;  // one word read, not two
  return static_cast<uint16_t>(high << 8 | low);
}

// --- Interrupt flag and keyboard -------------------------------------------

void Machine::cli() {
  if (!interrupts_enabled_) throw Fault("interrupts_off while interrupts are already off (nested or unpaired)");
  deliver_keys();
  interrupts_enabled_ = false;
  now_ps_ += INTERRUPT_FLAG_PS;
}

void Machine::sti() {
  if (interrupts_enabled_) throw Fault("interrupts_on while interrupts are on (unpaired)");
  interrupts_enabled_ = true;
  deliver_keys();  // keystrokes typed while masked: their interrupts are taken now
  now_ps_ += INTERRUPT_FLAG_PS;
}

void Machine::deliver_keys() {
  if (!interrupts_enabled_) return;
  while (script_next_ < script_.size() && script_[script_next_].at_ps <= now_ps_) {
    if (key_buffer_.size() < KEY_BUFFER_SLOTS) key_buffer_.push_back(script_[script_next_].keystroke);
    ++script_next_;  // a full buffer drops the keystroke (the BIOS beeps)
  }
}

unsigned Machine::keys_buffered() const {
  size_t count = key_buffer_.size();
  if (interrupts_enabled_) {
    for (size_t i = script_next_; i < script_.size() && script_[i].at_ps <= now_ps_; ++i) ++count;
  }
  return static_cast<unsigned>(std::min<size_t>(count, KEY_BUFFER_SLOTS));
}

bool Machine::bios_key_waiting() {
  deliver_keys();
  now_ps_ += KEY_WAITING_PS;
  return !key_buffer_.empty();
}

uint16_t Machine::bios_key_take() {
  deliver_keys();
  if (key_buffer_.empty()) {
    throw Fault("key_take with no keystroke waiting (int 16h AH=00h would wait for one)");
  }
  const uint16_t keystroke = key_buffer_.front();
  key_buffer_.erase(key_buffer_.begin());
  now_ps_ += KEY_TAKE_PS;
  return keystroke;
}

Truth Machine::truth() const {
  const Signal& s = raster_.signal();
  return {line_hz(s), line_hz(s) / lines_per_field(s), char_hz(s), chars_per_line(s), lines_per_field(s),
          s.interlaced};
}

}  // namespace sim
