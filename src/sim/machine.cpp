#include "sim/machine.h"

#include <algorithm>
#include <iterator>

#include "sim/bios_modes.h"
#include "sim/hex.h"
#include "sim/names.h"
#include "sim/signal_text.h"
#include "sim/wide.h"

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

}  // namespace

Machine::Machine(const Config& config)
    : io_ps_(config.io_ps),
      pit_io_ps_(config.pit_io_ps == 0 ? config.io_ps : config.pit_io_ps),
      io_reciprocal_(reciprocal_of(config.io_ps == 0 ? 1 : config.io_ps)),
      family_(config.family),
      faults_(config.faults),
      status_faults_(config.faults.line_bit_stuck.ever() || config.faults.frame_bit_stuck.ever() ||
                     config.faults.status_toggle.ever()),
      crtc_(config.family, config.crtc_reads),
      video_tables_(config.video_tables),
      pit_(config.faults.pit_stopped.first_start_ps()),
      bios_memory_(config.family, config.video_tables),
      keyboard_(config.keys),
      r0_delay_ps_(config.r0_delay_ps),
      dos_host_(config.dos_host),
      stall_ps_(config.stall_ps),
      stall_every_ps_(config.stall_every_ps) {
  if (config.crtc_reads < -1 || config.crtc_reads > 0xFF) throw std::invalid_argument("crtc_reads must be -1 or a byte");
  if (io_ps_ == 0) throw std::invalid_argument("a port access must take some time (io_ps 0)");
  const FaultWindow& pit_stopped = config.faults.pit_stopped;
  if (pit_stopped.count > 1 || (pit_stopped.count == 1 && pit_stopped.spans[0].end_ps != NEVER)) {
    throw std::invalid_argument("a stopped PIT stays stopped: pit-stopped takes no END and is given once");
  }
  const int mode = config.mode == -1 ? default_mode(family_) : config.mode;
  if (mode < 0 || mode > 0x7F || !mode_supported(family_, static_cast<uint8_t>(mode))) {
    throw std::invalid_argument("mode " + hex(static_cast<unsigned>(mode), 2) + " is not a mode of the " +
                                family_name(family_) + " BIOS");
  }
  apply_mode(static_cast<uint8_t>(mode), config.signal);
  if (stall_ps_ != 0 && stall_every_ps_ != 0) {
    next_stall_ps_ = 0;
    take_stalls();
  }
}

namespace {

// splitmix64: a fixed sequence from a fixed seed.
uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void Machine::take_stalls() {
  while (now_ps_ >= next_stall_ps_) {
    // The first one is only scheduled, at power-on.
    if (next_stall_ps_ != 0) now_ps_ += stall_ps_;
    next_stall_ps_ = now_ps_ + next_random(&stall_random_) % (2 * stall_every_ps_ + 1);
  }
}

uint8_t Machine::in_slow(uint16_t port) {
  drop_status_cache();
  if (port != status_cache_->port) return in_other(port);
  uint64_t valid_until = 0;
  const uint8_t value = read_status(&valid_until);
  now_ps_ += io_ps_;
  if (valid_until > now_ps_) {
    // The reads at now_ps_, now_ps_ + io_ps_, ... that come before valid_until.
    const uint64_t reads = divide(valid_until - now_ps_ - 1, io_reciprocal_) + 1;
    status_cache_->reads_left = static_cast<int64_t>(std::min<uint64_t>(reads, INT64_MAX));
    reads_given_ = status_cache_->reads_left;
  }
  return value;
}

uint8_t Machine::in_other(uint16_t port) {
  if (port == PIT_CHANNEL0) {
    const uint8_t count = pit_.read_channel0();
    now_ps_ += pit_io_ps_;
    return count;
  }
  if (port == PIT_CHANNEL1 || port == PIT_CHANNEL2 || port == PIT_COMMAND) {
    throw Fault("read of PIT port " + hex(port, 2) + ": only channel 0 at 0x40 is read, after a latch");
  }
  uint8_t value = 0xFF;  // nothing answers: the bus floats high
  if (crtc_.is_index(port)) {
    value = crtc_.read_index();
  } else if (crtc_.is_data(port)) {
    value = crtc_.read_data();
  } else if (traits(family_).sequencer_reads) {
    if (port == SEQUENCER_INDEX) value = sequencer_index_;
    if (port == SEQUENCER_DATA) value = sequencer_register(sequencer_index_);
    if (port == MISC_OUTPUT_READ) value = misc_output_;
  }
  now_ps_ += io_ps_;
  return value;
}

uint8_t Machine::read_status(uint64_t* valid_until_ps) {
  if (now_ps_ >= next_r0_due_ps_) apply_due_r0_writes();
  uint64_t valid_until = 0;
  uint8_t value = raster_.status_at(now_ps_, &valid_until);
  if (next_r0_due_ps_ < valid_until) valid_until = next_r0_due_ps_;
  if (next_stall_ps_ < valid_until) valid_until = next_stall_ps_;
  if (status_faults_) value = with_status_faults(value, &valid_until);
  status_cache_->value = value;
  *valid_until_ps = valid_until;
  return value;
}

uint8_t Machine::with_status_faults(uint8_t value, uint64_t* valid_until_ps) {
  const uint64_t t = now_ps_;
  if (faults_.line_bit_stuck.at(t)) value = static_cast<uint8_t>(value & ~STATUS_LINE_BIT);
  if (faults_.frame_bit_stuck.at(t)) value = static_cast<uint8_t>(value & ~raster_.signal().frame_mask);
  uint64_t valid_until = *valid_until_ps;
  if (faults_.status_toggle.at(t)) {
    // Bit 7 only where the monochrome card has a frame bit there.
    uint8_t toggled = STATUS_LINE_BIT | STATUS_COLOUR_FRAME_BIT;
    if (raster_.signal().frame_mask == STATUS_MONO_FRAME_BIT) toggled |= STATUS_MONO_FRAME_BIT;
    value = static_cast<uint8_t>((value & ~toggled) | ((status_cache_->value ^ toggled) & toggled));
    valid_until = 0;  // every read differs
  }
  *valid_until_ps = std::min({valid_until, faults_.line_bit_stuck.next_change_after(t),
                              faults_.frame_bit_stuck.next_change_after(t),
                              faults_.status_toggle.next_change_after(t)});
  return value;
}

void Machine::out(uint16_t port, uint8_t value) {
  drop_status_cache();
  if (port == PIT_COMMAND || port == PIT_CHANNEL0) {
    if (port == PIT_COMMAND) pit_.write_command(value, now_ps_);
    if (port == PIT_CHANNEL0) pit_.write_channel0(value, now_ps_);
    now_ps_ += pit_io_ps_;
    return;
  }
  if (port == PIT_CHANNEL1 || port == PIT_CHANNEL2) {
    throw Fault("write to PIT port " + hex(port, 2) + ": only channel 0 is used");
  } else if (crtc_.is_index(port)) {
    crtc_.write_index(value);
  } else if (crtc_.is_data(port)) {
    write_crtc_data(value);
  } else if (port == SEQUENCER_INDEX) {
    sequencer_index_ = value;
  } else if (port == SEQUENCER_DATA || port == MISC_OUTPUT_WRITE) {
    throw Fault("write to port " + hex(port, 4) + ": the program only reads the sequencer and misc output");
  }
  now_ps_ += io_ps_;
}

// --- CRT controller --------------------------------------------------------

void Machine::write_crtc_data(uint8_t value) {
  crtc_writes_.push_back({now_ps_, crtc_.index(), value});
  if (!crtc_.accepts_write()) return;
  if (crtc_.index() != CRTC_HORIZONTAL_TOTAL) {
    crtc_.store(value);
    return;
  }
  if (faults_.r0_writes_ignored.at(now_ps_)) return;
  crtc_.store(value);  // reads back at once where the family reads back
  if (r0_delay_ps_ == 0) {
    raster_.write_r0(value, now_ps_);
  } else {
    if (now_ps_ >= next_r0_due_ps_) apply_due_r0_writes();
    pending_r0_.push_back({now_ps_ + r0_delay_ps_, value});
    next_r0_due_ps_ = pending_r0_.front().at_ps;
  }
}

void Machine::apply_due_r0_writes() {
  while (!pending_r0_.empty() && pending_r0_.front().at_ps <= now_ps_) {
    raster_.write_r0(pending_r0_.front().value, pending_r0_.front().at_ps);
    pending_r0_.pop_front();
  }
  next_r0_due_ps_ = pending_r0_.empty() ? NEVER : pending_r0_.front().at_ps;
}

// --- BIOS ------------------------------------------------------------------

void Machine::load_signal(const Signal& signal) {
  raster_.start(signal, now_ps_);
  pending_r0_.clear();
  next_r0_due_ps_ = NEVER;
  status_cache_->port = signal.status_port;
}

void Machine::apply_mode(uint8_t mode, const std::string& custom_signal) {
  const BiosMode& entry = *find_bios_mode(family_, mode);
  const Signal signal = custom_signal.empty() ? entry.signal : parse_signal(custom_signal, entry.signal);
  // A signal of its own is what a program would program by hand: the
  // registers give it; the BIOS's tables still hold the mode's own values.
  CrtcValues registers = crtc_values(signal, family_, mode);
  const uint8_t sequencer[5] = {0x03, sequencer_clocking_mode(signal), 0x03, 0x00, 0x02};
  std::copy(std::begin(sequencer), std::end(sequencer), std::begin(sequencer_));
  sequencer_index_ = 0;
  misc_output_ = misc_output(signal);
  const uint16_t index_port = crtc_port_for(signal);
  crtc_.program(registers, index_port);
  mode_ = mode;
  bda_.put_byte(BDA_VIDEO_MODE, mode);
  bda_.put_word(BDA_COLUMNS, entry.columns);
  bda_.put_word(BDA_CRTC_BASE, index_port);
  if (video_tables_) put_ega_data(family_, entry, &bda_);
  load_signal(signal);
}

void Machine::bios_set_mode(uint8_t mode) {
  drop_status_cache();
  const uint8_t number = mode & 0x7F;
  const bool clear = (mode & 0x80) == 0;
  if (!mode_supported(family_, number)) {
    now_ps_ += MODE_REFUSED_PS;  // nothing changes
    return;
  }
  now_ps_ += clear ? MODE_SET_PS : MODE_SET_KEEP_PS;
  apply_mode(number, "");
}

uint8_t Machine::bda_byte(uint16_t offset) {
  drop_status_cache();
  const uint8_t value = bda_.byte(offset);
  now_ps_ += BDA_READ_PS;
  if (faults_.bad_crtc_word.at(now_ps_) && (offset == BDA_CRTC_BASE || offset == BDA_CRTC_BASE + 1)) return 0;
  return value;
}

uint16_t Machine::bda_word(uint16_t offset) {
  drop_status_cache();
  if (offset + 1 >= BiosDataArea::SIZE) {
    throw Fault("BIOS data area read at 0x40:" + hex(offset, 4) + ", past its 256 bytes");
  }
  const uint8_t low = bda_byte(offset);
  const uint8_t high = bda_byte(static_cast<uint16_t>(offset + 1));
  now_ps_ -= BDA_READ_PS;  // one word read, not two
  return static_cast<uint16_t>(high << 8 | low);
}

uint8_t Machine::memory_byte(uint16_t segment, uint16_t offset) {
  drop_status_cache();
  const uint32_t address = (uint32_t{segment} * 16 + offset) & 0xFFFFF;
  constexpr uint32_t BDA_START = 0x400;
  if (address >= BDA_START && address < BDA_START + BiosDataArea::SIZE) {
    return bda_byte(static_cast<uint16_t>(address - BDA_START));
  }
  now_ps_ += BDA_READ_PS;
  return bios_memory_.byte(address);
}

// --- Interrupt flag and keyboard -------------------------------------------

void Machine::cli() {
  ++interrupt_masks_;
  drop_status_cache();
  if (!interrupts_enabled_) throw Fault("interrupts_off while interrupts are already off (nested or unpaired)");
  keyboard_.deliver(now_ps_);
  interrupts_enabled_ = false;
  now_ps_ += INTERRUPT_FLAG_PS;
}

void Machine::sti() {
  drop_status_cache();
  if (interrupts_enabled_) throw Fault("interrupts_on while interrupts are on (unpaired)");
  interrupts_enabled_ = true;
  keyboard_.deliver(now_ps_);  // keystrokes typed while masked: their interrupts are taken now
  now_ps_ += INTERRUPT_FLAG_PS;
}

bool Machine::bios_key_waiting() {
  drop_status_cache();
  if (interrupts_enabled_) keyboard_.deliver(now_ps_);
  now_ps_ += KEY_WAITING_PS;
  return keyboard_.waiting();
}

uint16_t Machine::bios_key_take() {
  drop_status_cache();
  if (interrupts_enabled_) keyboard_.deliver(now_ps_);
  if (!keyboard_.waiting()) {
    throw Fault("key_take with no keystroke waiting (int 16h AH=00h would wait for one)");
  }
  const uint16_t keystroke = keyboard_.take();
  now_ps_ += KEY_TAKE_PS;
  return keystroke;
}

bool Machine::dos_take_ctrl_c() {
  drop_status_cache();
  if (interrupts_enabled_) keyboard_.deliver(now_ps_);
  return keyboard_.take_ctrl_c();
}

Truth Machine::truth() const {
  const Signal& s = raster_.signal();
  return {line_hz(s), line_hz(s) / lines_per_field(s), char_hz(s), chars_per_line(s), lines_per_field(s),
          s.interlaced};
}

}  // namespace sim
