#include "sim/raster.h"

#include <algorithm>

#include "sim/wide.h"

namespace sim {

namespace {

constexpr uint64_t PS_HZ = 1'000'000'000'000;  // picoseconds per second

// A horizontal window in dots, cut to the line as it is now: a longer line
// leaves the windows where they were, a shorter one cuts them off.
struct DotWindow {
  uint32_t start, end;
};

DotWindow dots_of(Window window, unsigned chars, unsigned dots_per_char) {
  unsigned start = std::min<unsigned>(window.start, chars);
  unsigned end = window.end == WINDOW_TO_LINE_END ? chars : std::min<unsigned>(window.end, chars);
  if (end < start) end = start;
  return {start * dots_per_char, end * dots_per_char};
}

bool inside(DotWindow window, uint32_t dot) { return dot >= window.start && dot < window.end; }

bool inside_half_lines(Window window, uint32_t half_line) {
  return half_line >= 2u * window.start && half_line < 2u * window.end;
}

}  // namespace

unsigned chars_per_line(CharRule rule, uint8_t r0) {
  switch (rule) {
    case CharRule::crtc6845: return r0 + 1u;
    case CharRule::ega: return r0 + 2u;
    case CharRule::vga: return r0 + 5u;
  }
  return r0 + 1u;
}

unsigned chars_per_line(const Signal& signal) { return chars_per_line(signal.rule, signal.r0); }

double char_hz(const Signal& signal) {
  return static_cast<double>(signal.dot_hz) / ((signal.halved ? 2.0 : 1.0) * signal.dots_per_char);
}

double line_hz(const Signal& signal) { return char_hz(signal) / chars_per_line(signal); }

double lines_per_field(const Signal& signal) { return signal.lines + (signal.interlaced ? 0.5 : 0.0); }

void Raster::start(const Signal& signal, uint64_t at_ps) {
  signal_ = signal;
  pending_ = false;
  lay_out();
  // Register 0x00 moves only the horizontal layout: each line's vertical
  // kind stays as long as the signal does.
  kind_of_line_.resize(frame_lines_);
  for (uint32_t line = 0; line < frame_lines_; ++line) kind_of_line_[line] = static_cast<uint8_t>(line_kind(line));
  line_ = 0;
  run_ = 0;
  start_ps_ = at_ps;
  start_rem_ = 0;
  enter_line();
  end_ps_ = start_ps_;
  end_rem_ = start_rem_;
  add_step(line_runs_->step[0]);
  status_ = line_runs_->status[0];
}

void Raster::write_r0(uint8_t r0, uint64_t now_ps) {
  uint64_t ignored;
  status_at(now_ps, &ignored);
  if (!pending_) pending_signal_ = signal_;
  pending_signal_.r0 = r0;
  pending_ = true;
}

uint8_t Raster::status_at(uint64_t t, uint64_t* valid_until_ps) {
  if (t >= end_ps_) {
    if (t - end_ps_ > 4 * line_ps_) {
      while (run_ + 1 < line_runs_->count) next_run();
      next_run();  // now at the start of a line, with any new R0 in force
      skip_lines(t);
    }
    while (t >= end_ps_) next_run();
  }
  uint64_t valid_until = end_ps_;
  // The line's last run goes on into the next line's first where both show
  // the same status, unless a new register 0x00 lays the next line out anew.
  if (run_ + 1 == line_runs_->count && !pending_) {
    const Runs& next = runs_[kind_of_line_[line_ + 1 == frame_lines_ ? 0 : line_ + 1]];
    if (next.status[0] == status_) valid_until += next.step[0].whole + (end_rem_ < next.step[0].part ? 1 : 0);
  }
  *valid_until_ps = valid_until;
  return status_;
}

void Raster::lay_out() {
  const unsigned chars = chars_per_line(signal_);
  const unsigned dots = signal_.dots_per_char;
  unit_ = (signal_.halved ? 2 : 1) * PS_HZ;
  line_dots_ = chars * dots;
  frame_lines_ = signal_.interlaced ? 2u * signal_.lines + 1u : signal_.lines;
  line_ps_ = line_dots_ * unit_ / signal_.dot_hz;
  const uint32_t mid = line_dots_ / 2;

  const DotWindow hblank = dots_of(signal_.hblank, chars, dots);
  const DotWindow hretrace = dots_of(signal_.hretrace, chars, dots);
  // Only the window that bit 0 follows splits the line, and the middle of the
  // line when the second field's vertical timing starts there.
  const DotWindow bit0 = signal_.line_source == LineSource::blanking ? hblank : hretrace;
  uint32_t points[4] = {0, bit0.start, bit0.end, mid};
  unsigned count = signal_.interlaced ? 4 : 3;
  std::sort(points, points + count);
  segments_ = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (points[i] >= line_dots_) continue;
    if (segments_ > 0 && seg_start_[segments_ - 1] == points[i]) continue;
    seg_start_[segments_++] = points[i];
  }
  for (unsigned i = 0; i < segments_; ++i) {
    const uint32_t start = seg_start_[i];
    const uint32_t end = i + 1 < segments_ ? seg_start_[i + 1] : line_dots_;
    const uint64_t length = (end - start) * unit_;  // below 2^64: at most 66300 dots of 2 * 10^12
    seg_step_[i] = {length / signal_.dot_hz, length % signal_.dot_hz};
    seg_second_half_[i] = signal_.interlaced && start >= mid;
    seg_hblank_[i] = inside(hblank, start);
    seg_hretrace_[i] = inside(hretrace, start);
  }
  lay_out_runs();
}

void Raster::lay_out_runs() {
  for (unsigned kind = 0; kind < LINE_KINDS; ++kind) {
    Runs& runs = runs_[kind];
    runs.count = 0;
    for (unsigned i = 0; i < segments_; ++i) {
      const uint8_t status = segment_status(i, kind);
      if (runs.count > 0 && runs.status[runs.count - 1] == status) {
        runs.step[runs.count - 1] = sum(runs.step[runs.count - 1], seg_step_[i]);
      } else {
        runs.step[runs.count] = seg_step_[i];
        runs.status[runs.count] = status;
        ++runs.count;
      }
    }
  }
}

unsigned Raster::line_kind(uint32_t line) const {
  const uint32_t field_half_lines = 2u * signal_.lines + 1u;
  unsigned kind = 0;
  for (unsigned half = 0; half < 2; ++half) {
    uint32_t half_line = 2 * line + half;
    // The second field starts half a line later: its vertical timing counts
    // from the middle of line N.
    if (signal_.interlaced && half_line >= field_half_lines) half_line -= field_half_lines;
    if (inside_half_lines(signal_.vblank, half_line)) kind |= 1u << half;
    if (inside_half_lines(signal_.vretrace, half_line)) kind |= 4u << half;
  }
  return kind;
}

void Raster::enter_line() { line_runs_ = &runs_[kind_of_line_[line_]]; }

void Raster::add_step(Step step) {
  end_ps_ += step.whole;
  if (end_rem_ >= step.part) {
    end_rem_ -= step.part;
  } else {
    end_ps_ += 1;
    end_rem_ += signal_.dot_hz - step.part;
  }
}

Raster::Step Raster::sum(Step a, Step b) const {
  Step total{a.whole + b.whole, a.part + b.part};  // parts below dot_hz < 2^32
  if (total.part >= signal_.dot_hz) {
    total.part -= signal_.dot_hz;
    total.whole += 1;
  }
  return total;
}

void Raster::next_run() {
  start_ps_ = end_ps_;
  start_rem_ = end_rem_;
  if (++run_ == line_runs_->count) {
    run_ = 0;
    if (++line_ == frame_lines_) line_ = 0;
    if (pending_) take_pending();
    enter_line();
  }
  add_step(line_runs_->step[run_]);
  status_ = line_runs_->status[run_];
}

void Raster::take_pending() {
  signal_ = pending_signal_;
  pending_ = false;
  lay_out();
}

void Raster::skip_lines(uint64_t t) {
  // At the start of a line; jump to the start of the line that holds t.
  // Lengths here are in units of 1 / dot_hz ps.
  const uint64_t line_length = line_dots_ * unit_;
  const uint64_t lines = mul_add_div(t - start_ps_, signal_.dot_hz, start_rem_, line_length).quotient;
  if (lines == 0) return;
  const Quotient jump = mul_add_div(lines, line_length, 0, signal_.dot_hz);
  end_ps_ = start_ps_;
  end_rem_ = start_rem_;
  add_step({jump.quotient, jump.remainder});
  start_ps_ = end_ps_;
  start_rem_ = end_rem_;
  line_ = static_cast<uint32_t>((line_ + lines % frame_lines_) % frame_lines_);
  enter_line();
  add_step(line_runs_->step[0]);
  status_ = line_runs_->status[0];
}

uint8_t Raster::segment_status(unsigned seg, unsigned kind) const {
  const unsigned half = seg_second_half_[seg] ? 1 : 0;
  const bool vblank = (kind >> half & 1u) != 0;
  const bool vretrace = (kind >> (2 + half) & 1u) != 0;
  const bool line_on = signal_.line_source == LineSource::blanking ? seg_hblank_[seg] || vblank
                                                                   : seg_hretrace_[seg];
  uint8_t status = line_on == signal_.line_high ? 0x01 : 0x00;
  if (signal_.frame_mask != 0 && vretrace == signal_.frame_high) status |= signal_.frame_mask;
  return status;
}

}  // namespace sim
