#include "trace_count.h"

#include <algorithm>
#include <iterator>

namespace clock88 {

namespace {

constexpr uint16_t COM_ORIGIN = 0x100;
constexpr uint8_t SHIFT_COUNT_UNSEEN = 16;

}  // namespace

TraceCounter::TraceCounter(const Program& program, const std::vector<std::string>& watched,
                           const std::string& within, const std::vector<std::string>& profiled)
    : program_(program), watched_(watched) {
  for (const std::string& name : watched_) {
    if (name == within) within_ = static_cast<int>(watched_offsets_.size());
    profiled_.push_back(std::find(profiled.begin(), profiled.end(), name) != profiled.end());
    profile_depth_.push_back(0);
    uint16_t offset = 0;
    for (const Symbol& s : program_.functions) {
      if (s.name == name) offset = s.offset;
    }
    watched_offsets_.push_back(offset);
    count_.functions[name];
  }
}

bool TraceCounter::logged(int32_t offset) const {
  uint32_t linear = program_.linear_base + static_cast<uint32_t>(offset);
  for (const auto& range : program_.logged) {
    if (linear >= range.first && linear <= range.second) return true;
  }
  return program_.logged.empty();
}

int TraceCounter::watched_index(uint16_t offset) const {
  for (size_t i = 0; i < watched_offsets_.size(); ++i) {
    if (watched_offsets_[i] == offset && offset != 0) return static_cast<int>(i);
  }
  return -1;
}

const std::string& TraceCounter::function_at(int32_t offset) const {
  static const std::string none = "?";
  auto after = std::upper_bound(program_.functions.begin(), program_.functions.end(), offset,
                                [](int32_t at, const Symbol& s) { return at < s.offset; });
  return after == program_.functions.begin() ? none : std::prev(after)->name;
}

// The previous instruction is costed once the next address shows what it did.
void TraceCounter::cost_previous(int32_t next_offset) {
  const Instruction& in = previous_;
  const int32_t fallthrough = previous_offset_ + in.length;
  Dynamic run;
  if (is_conditional(in.kind) || in.kind == Kind::into) {
    if (next_offset == in.target) {
      run.taken = true;
    } else if (next_offset != fallthrough) {
      ++count_.by_range;  // something not logged ran between: the unlogged one
      run.taken = logged(fallthrough) && !logged(in.target);
    }
  }
  if (in.rep) run.repetitions = executions_ - 1;  // QEMU logs the last check of CX too
  if (in.shift_by_cl) {
    if (cl_ < 0) {
      ++count_.unknown_cl;
      run.shift_count = SHIFT_COUNT_UNSEEN;
    } else {
      run.shift_count = static_cast<uint8_t>(cl_);
    }
  }
  if (in.kind == Kind::in && in.operand == Operand::dx_port) {
    if (have_read_) {
      uint32_t gap = static_cast<uint32_t>(count_.clocks - last_read_clocks_);
      ++(port_between_ ? count_.latch_gaps : count_.read_gaps)[gap];
      if (!port_between_) ++count_.read_gaps_in[function_at(previous_offset_)][gap];
    }
    have_read_ = true;
    port_between_ = false;
    last_read_clocks_ = count_.clocks;
    ++count_.status_reads;
  } else if (in.kind == Kind::in || in.kind == Kind::out) {
    port_between_ = true;
  }
  const uint64_t before = count_.clocks;
  const uint32_t cost = clocks88(in, run).total;
  count_.clocks += cost;
  ++count_.instructions;
  if (counting()) {
    auto& at = count_.by_offset[static_cast<uint16_t>(previous_offset_)];
    at.first += cost;
    at.second += 1;
  }
  for (size_t i = 0; i < watched_.size(); ++i) {
    if (profile_depth_[i] > 0 && counting()) {
      count_.functions[watched_[i]].profile[function_at(previous_offset_)].clocks += cost;
    }
  }

  if (in.sets_cl >= 0) {
    cl_ = in.sets_cl;
  } else if (in.writes_cx) {
    cl_ = -1;
  }

  const bool direct_call = in.kind == Kind::call;
  const bool call = direct_call || in.kind == Kind::call_indirect;
  // A call whose callee is not logged returns unseen: no frame for it.
  if (call && (!direct_call || next_offset == in.target)) {
    int index = next_offset >= 0 ? watched_index(static_cast<uint16_t>(next_offset)) : -1;
    if (index >= 0 && index == within_) ++within_depth_;
    for (size_t i = 0; i < watched_.size(); ++i) {
      if (profile_depth_[i] > 0 && counting()) ++count_.functions[watched_[i]].profile[function_at(next_offset)].calls;
    }
    if (index >= 0 && profiled_[static_cast<size_t>(index)]) ++profile_depth_[static_cast<size_t>(index)];
    stack_.push_back({static_cast<uint16_t>(fallthrough), index, before});
  } else if (in.kind == Kind::ret && !stack_.empty()) {
    Frame frame = stack_.back();
    stack_.pop_back();
    if (frame.watched >= 0 && profiled_[static_cast<size_t>(frame.watched)]) {
      --profile_depth_[static_cast<size_t>(frame.watched)];
    }
    if (frame.watched >= 0 && frame.watched == within_) --within_depth_;
    if (frame.watched >= 0 && (within_ < 0 || frame.watched == within_ || within_depth_ > 0)) {
      FunctionClocks& f = count_.functions[watched_[static_cast<size_t>(frame.watched)]];
      uint64_t clocks = count_.clocks - frame.start_clocks;
      ++f.calls;
      f.clocks += clocks;
      f.most = std::max(f.most, clocks);
    }
  }
}

void TraceCounter::step(uint32_t linear) {
  int32_t offset = static_cast<int32_t>(linear) - static_cast<int32_t>(program_.linear_base);
  size_t at = static_cast<size_t>(offset - COM_ORIGIN);
  bool inside = offset >= COM_ORIGIN && at < program_.image.size();
  if (have_previous_ && inside && offset == previous_offset_) {
    ++executions_;  // a REP string instruction's next iteration, or QEMU's second look
    if (!previous_.rep) ++count_.repeated_logs;
    return;
  }
  if (have_previous_) cost_previous(inside ? offset : -1);
  have_previous_ = false;
  if (!inside) {
    ++count_.outside;
    return;
  }
  Instruction in = decode86(program_.image.data(), program_.image.size(), at, COM_ORIGIN);
  if (in.kind == Kind::unknown) {
    ++count_.undecoded;
    return;
  }
  previous_ = in;
  previous_offset_ = offset;
  executions_ = 1;
  have_previous_ = true;
}

void TraceCounter::finish() {
  if (have_previous_) cost_previous(-1);
  have_previous_ = false;
}

}  // namespace clock88
