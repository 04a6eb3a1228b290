// The code generator: naive 8086 machine instructions (machine.h) for each
// IR instruction, every value in a stack slot off BP (frame_plan.h), operands
// through AX, DX, CX and BX. Each function's code then goes through the
// peepholes (peephole.h), register allocation (regalloc.h), the shorter
// forms and the jumps (peephole.h) and the frame's new layout (frame.h); the
// routines then share their returns (tails.h), and are printed once, as NASM
// source, at the end.
//
// The conventions it shares with the hand-written platform code (the
// model, the names, arguments, results, kept registers) are written once, in
// conventions.md beside this file.
//
// Within a function: BP is the frame pointer; arguments lie at [BP+4] and up,
// every value and every alloca at a fixed negative offset. A value of i1 is
// kept as 0 or 1 in the low byte of its slot, a value of i8 in the low byte
// with the high byte undefined; wider values fill their words. Values that
// are only another view of the same bits (bitcast, freeze, ptrtoint to 16
// bits, trunc to 8 bits or more, getelementptr with
// constant indices off an alloca or a global) take no slot and no code.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "calls.h"
#include "frame.h"
#include "frame_plan.h"
#include "ir.h"
#include "machine.h"
#include "narrow_values.h"
#include "peephole.h"
#include "regalloc.h"
#include "tails.h"

namespace ir86 {

namespace {

const Reg REGISTER[4] = {Reg::ax, Reg::dx, Reg::cx, Reg::bx};  // word i of a value in registers


std::string number(int64_t v) { return std::to_string(v); }

std::string signed_offset(int32_t v) { return v < 0 ? "-" + number(-int64_t(v)) : "+" + number(v); }

Arg imm16(uint64_t v) { return imm(int64_t(v & 0xFFFF)); }

Arg byte_of(Arg o) {
  o.size = 1;
  return o;
}

class FunctionEmitter {
 public:
  FunctionEmitter(const Function& f, Code& routine, std::set<std::string>& helpers,
                  const std::map<std::string, int32_t>& removal, const CallersOfModule& callers)
      : f_(f), routine_(routine), helpers_(helpers), removal_(removal), callers_(callers) {}

  void emit();

 private:
  const Function& f_;
  Code& routine_;  // the finished code
  Code code_;
  std::set<std::string>& helpers_;
  const std::map<std::string, int32_t>& removal_;  // the routines that remove their own arguments
  const CallersOfModule& callers_;
  FramePlan plan_;
  int label_count_ = 0;
  const Instruction* current_ = nullptr;
  bool discarding_ = false;  // translating an unused value only to refuse what is not handled

  [[noreturn]] void refuse(const std::string& what) const {
    throw Refusal("line " + std::to_string(current_->line) + ": " + what + ": " + current_->text);
  }

  void line(Op op, Arg a = {}, Arg b = {}) { code_.push_back(make(op, std::move(a), std::move(b))); }
  void jump(Cond c, const std::string& label) { code_.push_back(jump_if(c, label)); }
  std::string new_label() { return ".@" + std::to_string(++label_count_); }
  void place(const std::string& label) { code_.push_back(label_at(label)); }
  static std::string block_label(const std::string& name) {
    std::string label = nasm_name(name);
    label.insert(0, 1, '.');  // GCC 12 misreads "." + a string at -O2 as an overlapping copy
    return label;
  }
  void use_helper(const std::string& name) { helpers_.insert(name); }

  Val val(const Operand& o) {
    return frame_value(o, plan_.homes, [this](const std::string& what) { refuse(what); });
  }

  static Arg memory(int32_t offset) { return mem(2, Reg::bp, offset); }
  // The memory that holds a value: a slot off BP, or a global's bytes.
  static Arg held(const Val& v, int32_t extra = 0) {
    if (v.symbol.empty()) return memory(v.offset + extra);
    return mem_symbol(2, v.symbol, v.offset + extra);
  }
  Arg result_word(unsigned i) const {
    if (discarding_) return memory(0);
    return memory(plan_.homes.at(current_->result).offset + 2 * int32_t(i));
  }

  // Loads word i of v into r. keep_flags: only MOV and LEA, which leave
  // the flags as they are.
  void load(Reg r, const Val& v, unsigned i, bool keep_flags = false) {
    switch (v.kind) {
      case Val::Kind::constant: {
        uint64_t w = (v.bits >> (16 * i)) & 0xFFFF;
        if (w == 0 && !keep_flags) {
          line(Op::xor_, reg(r), reg(r));
        } else {
          line(Op::mov, reg(r), imm16(w));
        }
        return;
      }
      case Val::Kind::memory:
        line(Op::mov, reg(r), held(v, 2 * int32_t(i)));
        return;
      case Val::Kind::frame_address:
        if (i == 0) {
          line(Op::lea, reg(r), memory(v.offset));
        } else {
          load(r, Val{Val::Kind::constant, 0, 0, {}}, i, keep_flags);
        }
        return;
      case Val::Kind::global_address:
        if (i == 0) {
          line(Op::mov, reg(r), imm_symbol(v.symbol, v.offset));
        } else {
          load(r, Val{Val::Kind::constant, 0, 0, {}}, i, keep_flags);
        }
        return;
      case Val::Kind::undefined:
        return;
    }
  }

  void load_all(const Val& v, unsigned words, bool keep_flags = false) {
    for (unsigned i = 0; i < words; ++i) load(REGISTER[i], v, i, keep_flags);
  }

  void store_all(unsigned words) {
    if (current_->result.empty() || (plan_.homes.count(current_->result) == 0 && !discarding_)) return;
    for (unsigned i = 0; i < words; ++i) line(Op::mov, result_word(i), reg(REGISTER[i]));
  }

  // Word i of v as the source operand of an ALU instruction; CX is used for
  // an address off BP, which no instruction takes as an immediate.
  Arg source(const Val& v, unsigned i, Reg scratch = Reg::cx) {
    switch (v.kind) {
      case Val::Kind::constant:
        return imm16(v.bits >> (16 * i));
      case Val::Kind::memory:
        return held(v, 2 * int32_t(i));
      case Val::Kind::global_address:
        return i == 0 ? imm_symbol(v.symbol, v.offset) : imm(0);
      case Val::Kind::frame_address:
        if (i != 0) return imm(0);
        load(scratch, v, 0);
        return reg(scratch);
      case Val::Kind::undefined:
        return imm(0);
    }
    return imm(0);
  }

  Arg source_byte(const Val& v) {
    switch (v.kind) {
      case Val::Kind::constant:
        return imm(int64_t(v.bits & 0xFF));
      case Val::Kind::memory:
        return byte_of(held(v));
      case Val::Kind::undefined:
        return imm(0);
      default:
        refuse("an address as an 8-bit value");
    }
  }

  // A memory operand at a pointer: off BP, a symbol, BX (a pointer held in a
  // slot, loaded first) or an absolute address, plus a byte offset.
  struct Address {
    Arg base;  // a word at the pointer
    Arg at(int32_t extra, uint8_t size = 2) const {
      Arg o = base;
      o.value += extra;
      o.size = size;
      return o;
    }
    bool through_bx() const { return base.reg == Reg::bx; }
    bool known() const { return base.reg == Reg::bp || !base.symbol.empty(); }
  };

  Address address(const Val& v) {
    switch (v.kind) {
      case Val::Kind::frame_address:
        return {memory(v.offset)};
      case Val::Kind::global_address:
        return {mem_symbol(2, v.symbol, v.offset)};
      case Val::Kind::memory:
        line(Op::mov, reg(Reg::bx), held(v));
        return {mem(2, Reg::bx, 0)};
      case Val::Kind::constant:
        return {mem(2, Reg::none, int32_t(v.bits & 0xFFFF))};
      case Val::Kind::undefined:
        refuse("an access through an undefined pointer");
    }
    return {};
  }

  void emit_function();
  bool copy_arguments(const std::set<size_t>& which);
  void hold_addresses(const std::set<int32_t>& which);
  std::map<int32_t, int> passed_addresses();
  std::map<int32_t, int32_t> held_addresses_;  // an address off BP passed to calls, the slot that holds it
  Code translate_body(size_t& size, bool search);
  std::vector<std::pair<int32_t, int32_t>> copied_arguments_;  // argument word off BP, its slot
  void emit_instruction(const Instruction& in, const std::string& next_label);
  void emit_binary(const Instruction& in);
  void emit_helper_call(const std::string& name, const Val& a, const Val& b, unsigned words,
                        bool shift);
  Cond emit_compare(Predicate predicate, const Operand& a, const Operand& b, bool carry = false);
  void plan_deferred_conditions();
  // The conditions (icmps, and the and, or and not of booleans) whose every
  // use is a select, a branch or another of them later in their own block:
  // each use makes the compare again, and no boolean is made.
  std::map<std::string, const Instruction*> deferred_;
  void jump_when(const Operand& condition, bool when, const std::string& target);
  // The i1 and i8 values whose word is known to hold them zero-extended: the
  // zeroext arguments and call results, as the conventions pass them, and
  // the booleans made whole by SBB (each once its code is made).
  std::set<std::string> zero_extended_;
  // The i32 and i64 values whose high words are known zero (narrow_values.h).
  std::map<std::string, unsigned> narrow_;
  unsigned significant(const Operand& o) const { return significant_words(o, narrow_); }
  void emit_multiply(const Instruction& in, const Val& a, const Val& b);
  bool emit_constant_shift(Op op, const Val& a, unsigned count, unsigned words);
  bool is_zero_extended(const Operand& o) const {
    return o.kind == Operand::Kind::local && zero_extended_.count(o.name) != 0;
  }
  void emit_icmp(const Instruction& in);
  void emit_cast(const Instruction& in);
  void emit_select(const Instruction& in);
  void emit_branch(const Instruction& in, const std::string& next_label);
  void emit_getelementptr(const Instruction& in);
  void emit_call(const Instruction& in);
  void emit_intrinsic(const Instruction& in, const std::string& name);
  void emit_load(const Instruction& in);
  void emit_store(const Instruction& in);
  void emit_va_arg(const Instruction& in);
  void emit_return(const Instruction& in);
  void negate_registers(unsigned words, unsigned width);
  void zero_extend_registers(unsigned from_width, unsigned to_words);
  void sign_extend_registers(unsigned from_width, unsigned to_words);
};

// Integers of the widths the program uses, pointers, and float/double bits.
void check_width(const Type& t, const std::function<void(const std::string&)>& refuse) {
  if (t.kind != Type::Kind::integer) return;
  if (t.bits != 1 && t.bits != 8 && t.bits != 16 && t.bits != 32 && t.bits != 64) {
    refuse("integer width i" + std::to_string(t.bits));
  }
}

// A refusal raised below the instruction (a type's size, a field, a value
// in registers) names the instruction and its line too.
void FunctionEmitter::emit() {
  try {
    emit_function();
  } catch (const Refusal& refusal) {
    const std::string what = refusal.what();
    if (current_ == nullptr || what.rfind("line ", 0) == 0) throw;
    refuse(what);
  }
}

void FunctionEmitter::emit_function() {
  // Arguments lie in the caller's words, where no register can take them.
  // Copied into a slot of the frame at the start, an argument is a value
  // like the others, which the allocator may hold in a register for the
  // whole routine: shorter where it is read often, longer where its copy
  // stays in memory. Each argument is tried in turn and kept copied where
  // that makes the routine shorter.
  const FramePlan original = plan_frame(f_);
  narrow_ = narrow_values(f_);
  std::set<size_t> copied;
  plan_ = original;
  size_t best_size = 0;
  Code best = translate_body(best_size, false);
  // The body translated again from the original plan changed by `prepare`
  // (false: no such change can be made), kept where it is shorter.
  auto kept_if_shorter = [&](const std::function<bool()>& prepare) {
    plan_ = original;
    if (!prepare()) return false;
    size_t size = 0;
    Code code = translate_body(size, false);
    if (size >= best_size) return false;
    best = std::move(code);
    best_size = size;
    return true;
  };
  for (size_t p = 0; p < f_.parameters.size(); ++p) {
    std::set<size_t> trial = copied;
    trial.insert(p);
    if (kept_if_shorter([&] { return copy_arguments(trial); })) copied = trial;
  }
  // The address of a local passed to several calls, `lea ax, [bp-N]; push
  // ax` each time (4 bytes), may be made once into a slot of its own, which
  // the allocator may give SI or DI, kept across calls: `push si` is 1 byte.
  // Each such address is tried in turn and kept where the routine is shorter.
  plan_ = original;
  std::map<int32_t, int> passed = passed_addresses();
  std::set<int32_t> held;
  for (const auto& [offset, times] : passed) {
    if (times < 2) continue;
    std::set<int32_t> trial = held;
    trial.insert(offset);
    const bool shorter = kept_if_shorter([&] {
      copy_arguments(copied);
      hold_addresses(trial);
      return true;
    });
    if (shorter) held = trial;
  }
  // The registers of the arguments' and addresses' choice searched further.
  plan_ = original;
  copy_arguments(copied);
  hold_addresses(held);
  size_t size = 0;
  Code searched = translate_body(size, true);
  if (size < best_size) best = std::move(searched);
  routine_ = std::move(best);
}

// How often each address off BP is an argument of a call.
std::map<int32_t, int> FunctionEmitter::passed_addresses() {
  std::map<int32_t, int> passed;
  for (const Block& b : f_.blocks) {
    for (const Instruction& in : b.instructions) {
      if (in.opcode != Opcode::call) continue;
      if (in.operands[0].kind == Operand::Kind::global_address && in.operands[0].name.rfind("llvm.", 0) == 0) continue;
      for (size_t i = 1; i < in.operands.size(); ++i) {
        if (in.argument_byval[i - 1] || in.operands[i].kind != Operand::Kind::local) continue;
        auto home = plan_.homes.find(in.operands[i].name);
        if (home != plan_.homes.end() && home->second.kind == Val::Kind::frame_address) ++passed[home->second.offset];
      }
    }
  }
  return passed;
}

// Gives each address off BP of `which` a slot of the frame, set at the start.
void FunctionEmitter::hold_addresses(const std::set<int32_t>& which) {
  held_addresses_.clear();
  for (int32_t offset : which) {
    plan_.frame += 2;
    const int32_t slot = -plan_.frame;
    plan_.objects.push_back({slot, 2, false});
    plan_.private_words.insert(slot);
    held_addresses_[offset] = slot;
  }
}

// Gives each word of the parameters `which` (by index) that some
// instruction reads a slot of the frame of its own, as the new home of its
// parameter; false when a parameter of them has no such word.
bool FunctionEmitter::copy_arguments(const std::set<size_t>& which) {
  copied_arguments_.clear();
  held_addresses_.clear();
  for (size_t index : which) {
    const Parameter& p = f_.parameters[index];
    if (p.byval || plan_.uses[p.name] == 0) return false;
    Val& home = plan_.homes.at(p.name);
    if (home.kind != Val::Kind::memory || home.offset < 4) return false;
    const int32_t words = int32_t(words_of(*p.type));
    plan_.frame += 2 * words;
    const int32_t to = -plan_.frame;
    for (int32_t w = 0; w < words; ++w) {
      plan_.objects.push_back({to + 2 * w, 2, false});
      plan_.private_words.insert(to + 2 * w);
      copied_arguments_.push_back({home.offset + 2 * w, to + 2 * w});
    }
    home.offset = to;
  }
  return true;
}

// A search tries at most this many allocations, and no more than make about
// this many instructions (a long routine, where each costs more, tries fewer).
constexpr size_t SEARCH_TRIALS = 64;
constexpr size_t SEARCH_INSTRUCTIONS = 400000;

// The orders in which the allocator gives the variables their registers:
// which one gives the shortest code depends on the routine.
std::vector<AllocationWay> allocation_ways() {
  std::vector<AllocationWay> ways;
  for (bool held : {false, true}) {
    for (bool scratch : {false, true}) {
      AllocationWay way;
      way.per_instruction_held = held;
      way.scratch_first = scratch;
      ways.push_back(way);
    }
  }
  for (bool scratch : {false, true}) {
    AllocationWay way;
    way.per_interference = true;
    way.scratch_first = scratch;
    ways.push_back(way);
  }
  return ways;
}

// The routine's code, its registers allocated in the way that gives the
// fewest bytes (`size`); with `search`, the variables left in memory tried
// one by one ahead of the others.
Code FunctionEmitter::translate_body(size_t& size, bool search) {
  code_.clear();
  label_count_ = 0;
  place(nasm_name(f_.name));
  line(Op::push, reg(Reg::bp));
  line(Op::mov, reg(Reg::bp), reg(Reg::sp));
  if (plan_.frame > 0) line(Op::sub, reg(Reg::sp), imm(plan_.frame));
  for (const auto& [from, to] : copied_arguments_) {
    line(Op::mov, reg(Reg::ax), memory(from));
    line(Op::mov, memory(to), reg(Reg::ax));
  }
  for (const auto& [offset, slot] : held_addresses_) {
    line(Op::lea, reg(Reg::ax), memory(offset));
    line(Op::mov, memory(slot), reg(Reg::ax));
  }

  plan_deferred_conditions();
  // A zeroext byte comes with its high byte zero only from code that keeps
  // the conventions' extension: hand-written callers and callees. Between
  // translated routines alone nobody extends, and AH is undefined.
  zero_extended_.clear();
  const bool extended_arguments = callers_.only_translated.count(f_.name) == 0;
  for (const Parameter& p : f_.parameters) {
    if (extended_arguments && p.extension == "zeroext" && !p.byval && width_of(*p.type) <= 8) {
      zero_extended_.insert(p.name);
    }
  }
  for (const Block& b : f_.blocks) {
    for (const Instruction& in : b.instructions) {
      if (in.opcode != Opcode::call || in.result_extension != "zeroext" || width_of(*in.type) > 8) continue;
      const Operand& callee = in.operands[0];
      if (callee.kind == Operand::Kind::global_address && callers_.only_translated.count(callee.name) != 0) continue;
      zero_extended_.insert(in.result);
    }
  }
  for (size_t bi = 0; bi < f_.blocks.size(); ++bi) {
    const Block& b = f_.blocks[bi];
    if (bi > 0) place(block_label(b.label));
    std::string next_label = bi + 1 < f_.blocks.size() ? f_.blocks[bi + 1].label : "";
    for (const Instruction& in : b.instructions) emit_instruction(in, next_label);
  }
  std::set<int32_t> slots = plan_.private_words;
  slots.insert(plan_.block_words.begin(), plan_.block_words.end());
  // Words no pointer reaches: those slots, and the fixed arguments' words,
  // which the IR can read but never take the address of (a byval argument
  // is a place a pointer reaches, not a value).
  std::set<int32_t> unreached = slots;
  for (const Parameter& p : f_.parameters) {
    const Val& home = plan_.homes.at(p.name);
    if (p.byval || home.kind != Val::Kind::memory || home.offset < 4) continue;
    for (unsigned w = 0; w < words_of(*p.type); ++w) unreached.insert(home.offset + int32_t(2 * w));
  }
  const Code naive = peephole(code_, plan_.block_words, unreached);
  Code best;
  size = 0;
  auto finish = [&](const AllocationWay& way, std::vector<size_t>& in_memory) {
    std::vector<int32_t> spilled;
    // Once allocated, a pointer kept in a register is loaded again for
    // each access through it: the mirrors take those loads too.
    Code allocated = tidy(mirror_loads(
        tidy(allocate_registers(naive, slots, plan_.block_words, spilled, way, &in_memory)), unreached));
    std::vector<FrameObject> objects = plan_.objects;
    for (int32_t offset : spilled) objects.push_back({offset, 2, false});
    Code shortened = mirror_loads(shorten(share_constants(merge_stack_releases(allocated))), unreached);
    Code finished = drop_unused_frame(drop_idle_stack_restores(
        lay_out_frame(exchange_with_accumulator(simplify_jumps(drop_dead_moves(shortened))), objects)));
    size_t bytes = 0;
    for (const Inst& in : finished) bytes += encoded_size(in);
    if (best.empty() || bytes < size) {
      best = std::move(finished);
      size = bytes;
      return true;
    }
    return false;
  };
  AllocationWay chosen;
  std::vector<size_t> left;
  for (const AllocationWay& way : allocation_ways()) {
    std::vector<size_t> in_memory;
    if (finish(way, in_memory)) {
      chosen = way;
      left = in_memory;
    }
  }
  // A greedy order can give a register to a variable that saves less than
  // the ones it keeps out: each variable left in memory is tried ahead of
  // all others, and stays ahead where the routine gets shorter; a few
  // rounds, each over those the last better order left in memory.
  size_t trials = search ? std::min(SEARCH_TRIALS, SEARCH_INSTRUCTIONS / naive.size()) : 0;
  for (int round = 0; trials > 0 && round < 3; ++round) {
    bool better = false;
    std::vector<size_t> next_left = left;
    for (size_t node : left) {
      if (trials == 0) break;
      --trials;
      AllocationWay trial = chosen;
      trial.first.push_back(node);
      std::vector<size_t> in_memory;
      if (finish(trial, in_memory)) {
        chosen = trial;
        next_left = in_memory;
        better = true;
      }
    }
    if (!better) break;
    left = next_left;
  }
  return best;
}

// The and, or or not of booleans an instruction makes, if it makes one:
// `select i1 c, i1 true, i1 d` is c or d, `select i1 c, i1 d, i1 false` is
// c and d, `xor i1 x, true` is not x.
struct Logic {
  enum class Kind { none, and_, or_, not_ };
  Kind kind = Kind::none;
  const Operand* x = nullptr;
  const Operand* y = nullptr;
};

bool is_constant(const Operand& o, uint64_t v) { return o.kind == Operand::Kind::constant && (o.value & 1) == v; }

Logic logic_of(const Instruction& in) {
  Logic l;
  if (!in.type || in.type->kind != Type::Kind::integer || in.type->bits != 1) return l;
  const std::vector<Operand>& o = in.operands;
  if ((in.opcode == Opcode::and_ || in.opcode == Opcode::or_) && o.size() == 2) {
    l.kind = in.opcode == Opcode::and_ ? Logic::Kind::and_ : Logic::Kind::or_;
    l.x = &o[0];
    l.y = &o[1];
  } else if (in.opcode == Opcode::xor_ && o.size() == 2 && (is_constant(o[0], 1) || is_constant(o[1], 1))) {
    l.kind = Logic::Kind::not_;
    l.x = is_constant(o[1], 1) ? &o[0] : &o[1];
  } else if (in.opcode == Opcode::select && o.size() == 3 && (is_constant(o[1], 1) || is_constant(o[2], 0))) {
    l.kind = is_constant(o[1], 1) ? Logic::Kind::or_ : Logic::Kind::and_;
    l.x = &o[0];
    l.y = is_constant(o[1], 1) ? &o[2] : &o[1];
  }
  return l;
}

// A condition used only to choose (a select, a branch) in its own block is
// made where it is used: the flags go straight to the jump, where a boolean
// would take a register or a slot, three instructions to make and a TEST at
// each use; an and or an or of conditions becomes jumps that skip the second
// where the first decides. A word compare may be made up to three times; a
// wider one, and an and, or or not, at one use only. An operand read from
// its place in memory must read the same there: nothing may write memory
// between the condition and where it is made.
void FunctionEmitter::plan_deferred_conditions() {
  constexpr int MOST_WORD_USES = 3;
  deferred_.clear();
  for (const Block& b : f_.blocks) {
    std::map<std::string, size_t> made_at;  // where each deferred condition of the block is made
    for (size_t ii = b.instructions.size(); ii-- > 0;) {
      const Instruction& in = b.instructions[ii];
      const bool compare = in.opcode == Opcode::icmp;
      if (in.result.empty() || (!compare && logic_of(in).kind == Logic::Kind::none)) continue;
      const int uses = plan_.uses[in.result];
      const int most = compare && words_of(*in.operands[0].type) == 1 ? MOST_WORD_USES : 1;
      if (uses == 0 || uses > most) continue;
      int choices = 0;
      size_t at = ii;
      for (size_t k = ii + 1; k < b.instructions.size(); ++k) {
        const Instruction& user = b.instructions[k];
        for (size_t n = 0; n < user.operands.size(); ++n) {
          const Operand& o = user.operands[n];
          if (o.kind != Operand::Kind::local || o.name != in.result) continue;
          if (deferred_.count(user.result) != 0) {
            ++choices;
            at = std::max(at, made_at[user.result]);
          } else if (n == 0 && (user.opcode == Opcode::select || user.opcode == Opcode::br)) {
            ++choices;
            at = std::max(at, k);
          }
        }
      }
      if (choices != uses) continue;
      bool from_place = false;
      for (const Operand& o : in.operands) {
        if (o.kind != Operand::Kind::local) continue;
        auto home = plan_.homes.find(o.name);
        from_place = from_place || (home != plan_.homes.end() && home->second.place);
      }
      bool written = false;
      for (size_t k = ii + 1; k < at; ++k) written = written || has_side_effects(b.instructions[k]);
      if (from_place && written) continue;
      deferred_[in.result] = &in;
      made_at[in.result] = at;
    }
  }
}

// Jumps to `target` where the boolean `condition` is `when`, else falls
// through: a deferred condition made here, or a boolean in memory tested.
void FunctionEmitter::jump_when(const Operand& condition, bool when, const std::string& target) {
  if (condition.kind == Operand::Kind::constant) {
    if (is_constant(condition, when ? 1 : 0)) line(Op::jmp, label_operand(target));
    return;
  }
  auto found = condition.kind == Operand::Kind::local ? deferred_.find(condition.name) : deferred_.end();
  if (found == deferred_.end()) {
    Val c = val(condition);
    if (c.kind == Val::Kind::constant) {
      if (((c.bits & 1) != 0) == when) line(Op::jmp, label_operand(target));
      return;
    }
    if (c.kind != Val::Kind::memory) refuse("a branch on this condition");
    // A boolean is 0 or 1 in its byte: CMP with 0 becomes TEST R, R in a register.
    line(Op::cmp, byte_of(held(c)), imm(0));
    jump(when ? Cond::ne : Cond::e, target);
    return;
  }
  const Instruction& in = *found->second;
  const Instruction* user = current_;
  current_ = &in;
  const Logic l = logic_of(in);
  if (in.opcode == Opcode::icmp) {
    const Cond cc = emit_compare(in.predicate, in.operands[0], in.operands[1]);
    jump(when ? cc : opposite(cc), target);
  } else if (l.kind == Logic::Kind::not_) {
    jump_when(*l.x, !when, target);
  } else if ((l.kind == Logic::Kind::or_) == when) {
    // x or y true, x and y false: either decides.
    jump_when(*l.x, when, target);
    jump_when(*l.y, when, target);
  } else {
    // x or y false, x and y true: x alone may decide the other way.
    const std::string skip = new_label();
    jump_when(*l.x, !when, skip);
    jump_when(*l.y, when, target);
    place(skip);
  }
  current_ = user;
}

void FunctionEmitter::emit_instruction(const Instruction& in, const std::string& next_label) {
  current_ = &in;
  const Opcode o = in.opcode;
  auto refuse_fn = [this](const std::string& what) { refuse(what); };
  if (in.type) check_width(*in.type, refuse_fn);
  for (const Operand& op : in.operands) {
    if (op.type) check_width(*op.type, refuse_fn);
  }
  if (!discarding_ && !in.result.empty() && plan_.uses[in.result] == 0 && !has_side_effects(in)) {
    // No code for a value nothing uses, but the same refusals as if it had.
    Code discarded;
    std::swap(code_, discarded);
    std::set<std::string> helpers = helpers_;
    discarding_ = true;
    emit_instruction(in, next_label);
    discarding_ = false;
    helpers_ = helpers;
    std::swap(code_, discarded);
    return;
  }
  if (!in.result.empty() && plan_.views.count(in.result) != 0) return;
  if (o == Opcode::alloca || o == Opcode::unreachable) return;

  if (!in.result.empty() && deferred_.count(in.result) != 0) return;

  if (o == Opcode::load) {
    emit_load(in);
  } else if (o == Opcode::store) {
    emit_store(in);
  } else if (o == Opcode::icmp) {
    emit_icmp(in);
  } else if (o == Opcode::select) {
    emit_select(in);
  } else if (o == Opcode::br) {
    emit_branch(in, next_label);
  } else if (o == Opcode::getelementptr) {
    emit_getelementptr(in);
  } else if (o == Opcode::call) {
    emit_call(in);
  } else if (o == Opcode::ret) {
    emit_return(in);
  } else if (o == Opcode::va_arg) {
    emit_va_arg(in);
  } else if (o == Opcode::zext || o == Opcode::sext || o == Opcode::trunc || o == Opcode::ptrtoint ||
             o == Opcode::bitcast || o == Opcode::freeze) {
    emit_cast(in);
  } else {
    emit_binary(in);
  }
}


void FunctionEmitter::emit_load(const Instruction& in) {
  if (!is_scalar(*in.type)) refuse("a load of an aggregate");
  Address at = address(val(in.operands[0]));
  if (size_of(*in.type) == 1) {
    line(Op::mov, reg(Reg::al), at.at(0, 1));
    line(Op::mov, result_word(0), reg(Reg::ax));
    return;
  }
  for (unsigned i = 0; i < words_of(*in.type); ++i) {
    line(Op::mov, reg(Reg::ax), at.at(2 * int32_t(i)));
    line(Op::mov, result_word(i), reg(Reg::ax));
  }
}

void FunctionEmitter::emit_store(const Instruction& in) {
  if (!is_scalar(*in.type)) refuse("a store of an aggregate");
  // What the alloca holds is known where it is loaded.
  if (in.operands[1].kind == Operand::Kind::local && plan_.fixed_allocas.count(in.operands[1].name) != 0) return;
  Val v = val(in.operands[0]);
  Address at = address(val(in.operands[1]));
  if (size_of(*in.type) == 1) {
    if (v.kind == Val::Kind::constant) {
      line(Op::mov, at.at(0, 1), imm(int64_t(v.bits & 0xFF)));
    } else {
      load(Reg::ax, v, 0);
      line(Op::mov, at.at(0, 1), reg(Reg::al));
    }
    return;
  }
  const unsigned words = words_of(*in.type);
  if (v.kind == Val::Kind::memory && v.place && words > 1) {
    // The value is still in the memory it came from (a load that reads its
    // place at its use), which can overlap the destination: then no word
    // may be written before every word it overlaps has been read.
    const Arg from = held(v);
    const int32_t bytes = 2 * int32_t(words);
    // A destination off BP or a symbol is known: the same base compares
    // offsets, another base is other memory. A pointer's is not.
    if (!at.known()) {
      if (words == 2) {
        load(Reg::ax, v, 0);
        load(Reg::dx, v, 1);
        line(Op::mov, at.at(0), reg(Reg::ax));
        line(Op::mov, at.at(2), reg(Reg::dx));
      } else {
        for (unsigned i = words; i-- > 0;) line(Op::push, source(v, i));
        for (unsigned i = 0; i < words; ++i) line(Op::pop, at.at(2 * int32_t(i)));
      }
      return;
    }
    if (at.base.reg == from.reg && at.base.symbol == from.symbol && at.base.value > v.offset &&
        at.base.value < v.offset + bytes) {
      for (unsigned i = words; i-- > 0;) {
        load(Reg::ax, v, i);
        line(Op::mov, at.at(2 * int32_t(i)), reg(Reg::ax));
      }
      return;
    }
  }
  for (unsigned i = 0; i < words; ++i) {
    if (v.kind == Val::Kind::constant || v.kind == Val::Kind::global_address) {
      line(Op::mov, at.at(2 * int32_t(i)), source(v, i));
    } else {
      load(Reg::ax, v, i);
      line(Op::mov, at.at(2 * int32_t(i)), reg(Reg::ax));
    }
  }
}

// The 32- and 64-bit routines of ir86_helpers.asm. 32 bits: a in DX:AX, b in
// CX:BX (a shift count in CX), result in DX:AX. 64 bits: b and then a pushed
// (a shift count as one word), result in BX:CX:DX:AX; the routine removes
// its arguments.
void FunctionEmitter::emit_helper_call(const std::string& name, const Val& a, const Val& b,
                                       unsigned words, bool shift) {
  use_helper(name);
  if (words == 2) {
    load(Reg::bx, b, 0);
    if (!shift) load(Reg::cx, b, 1);
    if (shift) line(Op::mov, reg(Reg::cx), reg(Reg::bx));
    load(Reg::ax, a, 0);
    load(Reg::dx, a, 1);
  } else {
    for (int i = shift ? 0 : 3; i >= 0; --i) {
      Arg s = source(b, unsigned(i));
      if (s.is_mem()) {
        line(Op::push, s);
      } else {
        load(Reg::ax, b, unsigned(i));
        line(Op::push, reg(Reg::ax));
      }
    }
    for (int i = 3; i >= 0; --i) {
      if (a.kind == Val::Kind::memory) {
        line(Op::push, source(a, unsigned(i)));
      } else {
        load(Reg::ax, a, unsigned(i));
        line(Op::push, reg(Reg::ax));
      }
    }
  }
  // The 32-bit routines take a in DX:AX and b in CX:BX; the 64-bit ones
  // take both on the stack.
  const uint32_t passes = words == 2 ? bit(Reg::ax) | bit(Reg::dx) | bit(Reg::cx) | bit(Reg::bx) : 0;
  code_.push_back(call_passing(name, passes));
}

void FunctionEmitter::emit_binary(const Instruction& in) {
  const Opcode o = in.opcode;
  unsigned width = width_of(*in.type);
  unsigned words = words_of(*in.type);
  Val a = val(in.operands[0]);
  Val b = val(in.operands[1]);
  bool bitwise = o == Opcode::and_ || o == Opcode::or_ || o == Opcode::xor_;
  // Our IR has i1 only in logic, and no signed division or right shift of
  // i8 (C++ widens a byte to int first); what it does not have stays refused.
  if ((width == 1 && !bitwise) ||
      (width == 8 && (o == Opcode::sdiv || o == Opcode::srem || o == Opcode::lshr || o == Opcode::ashr))) {
    refuse(std::string("'") + opcode_name(o) + "' of i" + std::to_string(width) + " not handled");
  }
  if (o == Opcode::add || o == Opcode::sub || bitwise) {
    const Op first = o == Opcode::add   ? Op::add
                     : o == Opcode::sub ? Op::sub
                     : o == Opcode::and_ ? Op::and_
                     : o == Opcode::or_  ? Op::or_
                                         : Op::xor_;
    if (words == 1) {
      load(Reg::ax, a, 0);
      line(first, reg(Reg::ax), source(b, 0));
      store_all(1);
      return;
    }
    // A constant word of b that changes nothing takes no instruction: x & FFFF,
    // x | 0, x ^ 0, and x + 0 or x - 0 below the first word that carries.
    bool carries = false;
    for (unsigned i = 0; i < words; ++i) {
      const uint64_t w = (b.bits >> (16 * i)) & 0xFFFF;
      const bool constant = b.kind == Val::Kind::constant;
      if (constant && ((o == Opcode::and_ && w == 0xFFFF) || (o != Opcode::and_ && w == 0 && (bitwise || !carries)))) {
        load(Reg::ax, a, i, carries);
        line(Op::mov, result_word(i), reg(Reg::ax));
        continue;
      }
      if (constant && o == Opcode::and_ && w == 0) {
        line(Op::mov, result_word(i), imm(0));
        continue;
      }
      Op op = first;
      if (carries && o == Opcode::add) op = Op::adc;
      if (carries && o == Opcode::sub) op = Op::sbb;
      load(Reg::ax, a, i, carries);
      line(op, reg(Reg::ax), source(b, i));
      line(Op::mov, result_word(i), reg(Reg::ax));
      carries = !bitwise;
    }
    return;
  }
  if (o == Opcode::mul) {
    if (words == 1) {
      load(Reg::ax, a, 0);
      Arg s = source(b, 0);
      if (!s.is_mem()) {
        load(Reg::cx, b, 0);
        s = reg(Reg::cx);
      }
      line(Op::mul, s);
      store_all(1);
      return;
    }
    emit_multiply(in, a, b);
    return;
  }
  if (o == Opcode::udiv || o == Opcode::urem || o == Opcode::sdiv || o == Opcode::srem) {
    bool is_signed = o == Opcode::sdiv || o == Opcode::srem;
    bool remainder = o == Opcode::urem || o == Opcode::srem;
    if (words == 1) {
      load(Reg::ax, b, 0);
      if (width == 8) line(Op::mov, reg(Reg::ah), imm(0));
      line(Op::mov, reg(Reg::cx), reg(Reg::ax));
      load(Reg::ax, a, 0);
      if (width == 8) line(Op::mov, reg(Reg::ah), imm(0));
      if (is_signed) {
        // IDIV faults on an 8086 whose quotient is -32768, which later
        // processors allow: the helper divides magnitudes.
        use_helper("ir86_sdivmod16");
        code_.push_back(call_passing("ir86_sdivmod16", bit(Reg::ax) | bit(Reg::cx)));
      } else {
        line(Op::xor_, reg(Reg::dx), reg(Reg::dx));
        line(Op::div, reg(Reg::cx));
      }
      if (remainder) line(Op::mov, reg(Reg::ax), reg(Reg::dx));
      store_all(1);
      return;
    }
    if (!is_signed && words == 2 && significant(in.operands[1]) == 1) {
      // A divisor below 2^16: the high word's DIV leaves its remainder in
      // DX for the low word's, so neither quotient can overflow DIV's 16
      // bits, and no helper's call is made.
      Arg s = source(b, 0);
      if (!s.is_mem()) {
        load(Reg::cx, b, 0);
        s = reg(Reg::cx);
      }
      load(Reg::ax, a, 1);
      line(Op::xor_, reg(Reg::dx), reg(Reg::dx));
      line(Op::div, s);
      line(Op::mov, reg(Reg::bx), reg(Reg::ax));
      load(Reg::ax, a, 0);
      line(Op::div, s);
      if (remainder) {
        line(Op::mov, reg(Reg::ax), reg(Reg::dx));
        line(Op::xor_, reg(Reg::dx), reg(Reg::dx));
      } else {
        line(Op::mov, reg(Reg::dx), reg(Reg::bx));
      }
      store_all(2);
      return;
    }
    std::string name = std::string("ir86_") + (is_signed ? "s" : "u") + (remainder ? "rem" : "div") +
                       (words == 2 ? "32" : "64");
    emit_helper_call(name, a, b, words, false);
    store_all(words);
    return;
  }
  if (o == Opcode::shl || o == Opcode::lshr || o == Opcode::ashr) {
    const Op op = o == Opcode::shl ? Op::shl : o == Opcode::lshr ? Op::shr : Op::sar;
    if (words == 1) {
      load(Reg::ax, a, 0);
      if (b.kind == Val::Kind::constant && (b.bits & 0xFF) <= 2) {
        for (uint64_t k = 0; k < (b.bits & 0xFF); ++k) line(op, reg(Reg::ax), imm(1));
      } else {
        if (b.kind == Val::Kind::constant) {
          line(Op::mov, reg(Reg::cl), imm(int64_t(b.bits & 0xFF)));
        } else {
          line(Op::mov, reg(Reg::cl), source_byte(b));
        }
        line(op, reg(Reg::ax), reg(Reg::cl));
      }
      store_all(1);
      return;
    }
    if (b.kind == Val::Kind::constant && b.bits < width && emit_constant_shift(op, a, unsigned(b.bits), words)) {
      store_all(words);
      return;
    }
    std::string name = std::string("ir86_") + opcode_name(o) + (words == 2 ? "32" : "64");
    emit_helper_call(name, a, b, words, true);
    store_all(words);
    return;
  }
  refuse(std::string("instruction '") + opcode_name(o) + "' not handled");
}

// A 32- or 64-bit product. MUL multiplies 16-bit words into DX:AX: where
// the operands' high words are known zero, fewer word products make the
// whole, and the helper's general product (three MULs for 32 bits, ten for
// 64) is not needed.
void FunctionEmitter::emit_multiply(const Instruction& in, const Val& a_in, const Val& b_in) {
  const unsigned words = words_of(*in.type);
  Val a = a_in, b = b_in;
  unsigned sa = significant(in.operands[0]), sb = significant(in.operands[1]);
  if (sa < sb) {
    std::swap(a, b);
    std::swap(sa, sb);
  }
  // b's low word as MUL's operand: memory as it is, else in BX (MUL has no
  // immediate form; DX:AX take the product).
  auto factor = [&]() {
    Arg s = source(b, 0);
    if (s.is_mem()) return s;
    load(Reg::bx, b, 0);
    return reg(Reg::bx);
  };
  if (sb == 1 && (sa == 1 || words == 2)) {
    if (sa == 1) {
      // Both below 2^16: one MUL is the whole product.
      load(Reg::ax, a, 0);
      line(Op::mul, factor());
      for (unsigned i = 2; i < words; ++i) line(Op::xor_, reg(REGISTER[i]), reg(REGISTER[i]));
    } else {
      // a * b0 mod 2^32 = a0 * b0 + ((a1 * b0) mod 2^16) * 2^16.
      const Arg s = factor();
      load(Reg::ax, a, 1);
      line(Op::mul, s);
      line(Op::mov, reg(Reg::cx), reg(Reg::ax));
      load(Reg::ax, a, 0);
      line(Op::mul, s);
      line(Op::add, reg(Reg::dx), reg(Reg::cx));
    }
    store_all(words);
    return;
  }
  if (words == 4 && sa <= 2) {
    // Two values below 2^32: their whole 64-bit product, four MULs.
    emit_helper_call("ir86_mul32_wide", a, b, 2, false);
    store_all(words);
    return;
  }
  emit_helper_call(words == 2 ? "ir86_mul32" : "ir86_mul64", a, b, words, false);
  store_all(words);
}

// A 32- or 64-bit shift by a constant, in the result's registers, where
// that is no longer than the helper's call: whole words are moves, and the
// bits left over a SHL or SHR/SAR with an RCL or RCR for each word they
// cross, one bit a pair (a pair is 4 clocks against the helper's loop of
// some 40 a bit). A single word left is shifted on its own, by CL where
// more than 2. False where the helper does it.
bool FunctionEmitter::emit_constant_shift(Op op, const Val& a, unsigned count, unsigned words) {
  const unsigned by_words = count / 16, bits = count % 16;
  const unsigned kept = words - by_words;  // the words that can be non-zero
  const bool left = op == Op::shl;
  if (op == Op::sar && by_words != 0 && !(words == 2 && by_words == 1)) return false;
  if (!(bits == 0 || kept == 1 || bits * kept <= 3)) return false;
  // Word i of the result comes from word i - by_words of a (left) or
  // i + by_words (right); the lowest (left) or highest (right) kept word
  // is where the bits start.
  for (unsigned i = 0; i < kept; ++i) {
    const unsigned to = left ? i + by_words : i;
    load(REGISTER[to], a, left ? i : i + by_words);
  }
  const Reg first = REGISTER[left ? by_words : kept - 1];
  if (kept == 1 && bits > 2) {
    line(Op::mov, reg(Reg::cl), imm(bits));  // CL is free: CX is a kept word only when it is the first
    line(op, reg(first), reg(Reg::cl));
  } else {
    for (unsigned b = 0; b < bits; ++b) {
      line(op, reg(first), imm(1));
      for (unsigned n = 1; n < kept; ++n) {
        line(left ? Op::rcl : Op::rcr, reg(REGISTER[left ? by_words + n : kept - 1 - n]), imm(1));
      }
    }
  }
  if (op == Op::sar && by_words == 1) {
    line(Op::cwd);  // the high word of an i32 shifted right by 16 or more: AX's sign
    return true;
  }
  for (unsigned i = 0; i < by_words; ++i) {
    const Reg r = REGISTER[left ? i : kept + i];
    line(Op::xor_, reg(r), reg(r));
  }
  return true;
}

bool is_zero_word(const Val& v, unsigned i) {
  return v.kind == Val::Kind::constant && ((v.bits >> (16 * i)) & 0xFFFF) == 0;
}

// The jump condition under which an icmp predicate holds after CMP a, b.
Cond condition_of(Predicate p) {
  switch (p) {
    case Predicate::eq: return Cond::e;
    case Predicate::ne: return Cond::ne;
    case Predicate::ult: return Cond::b;
    case Predicate::ule: return Cond::be;
    case Predicate::ugt: return Cond::a;
    case Predicate::uge: return Cond::ae;
    case Predicate::slt: return Cond::l;
    case Predicate::sle: return Cond::le;
    case Predicate::sgt: return Cond::g;
    case Predicate::sge: return Cond::ge;
    case Predicate::none: break;
  }
  return Cond::e;
}

// The predicate that holds for (b, a) when `p` holds for (a, b).
Predicate swapped(Predicate p) {
  switch (p) {
    case Predicate::ugt: return Predicate::ult;
    case Predicate::ule: return Predicate::uge;
    case Predicate::sgt: return Predicate::slt;
    case Predicate::sle: return Predicate::sge;
    case Predicate::ult: return Predicate::ugt;
    case Predicate::uge: return Predicate::ule;
    case Predicate::slt: return Predicate::sgt;
    case Predicate::sge: return Predicate::sle;
    default: return p;
  }
}

// Sets the flags for `a predicate b` and returns the condition under which
// it holds. carry: where a compare of one word can, the condition is the
// carry flag (b or ae), from which SBB makes a boolean without a jump:
// x == 0 is x < 1 unsigned, x == the largest is x >= it, a byte x == N is
// (x ^ N) < 1, x > N is x >= N + 1, a > b is b < a, and the sign of x is
// the carry of SHL x, 1.
Cond FunctionEmitter::emit_compare(Predicate predicate, const Operand& ao, const Operand& bo, bool carry) {
  if (predicate == Predicate::none) refuse("icmp without a predicate");
  Val a = val(ao);
  Val b = val(bo);
  unsigned width = width_of(*ao.type);
  unsigned words = words_of(*ao.type);
  const bool equality = predicate == Predicate::eq || predicate == Predicate::ne;
  if (width == 1 && !equality) {
    refuse("an ordered compare of i1 not handled");  // our IR compares booleans for equality only
  }
  if (words == 1) {
    const Reg acc = width <= 8 ? Reg::al : Reg::ax;
    const uint64_t top = width <= 8 ? 0xFF : 0xFFFF;
    const bool constant = b.kind == Val::Kind::constant;
    const uint64_t n = b.bits & top;
    auto compare = [&](const Val& x, const Val& y) {
      load(Reg::ax, x, 0);
      line(Op::cmp, reg(acc), width <= 8 ? source_byte(y) : source(y, 0));
    };
    if (carry && constant && equality && n == 0) {
      compare(a, Val{Val::Kind::constant, 1, 0, {}});
      return predicate == Predicate::eq ? Cond::b : Cond::ae;
    }
    if (carry && constant && equality && n == top) {
      compare(a, b);  // only the largest is not below it
      return predicate == Predicate::eq ? Cond::ae : Cond::b;
    }
    if (carry && constant && equality && width <= 8) {
      // x ^ N is 0 where x is N: two bytes, as CMP AL, N is.
      load(Reg::ax, a, 0);
      line(Op::xor_, reg(Reg::al), imm(int64_t(n)));
      line(Op::cmp, reg(Reg::al), imm(1));
      return predicate == Predicate::eq ? Cond::b : Cond::ae;
    }
    if (carry && constant && (predicate == Predicate::ugt || predicate == Predicate::ule) && n < top) {
      compare(a, Val{Val::Kind::constant, n + 1, 0, {}});
      return predicate == Predicate::ugt ? Cond::ae : Cond::b;
    }
    if (carry && constant && (predicate == Predicate::slt || predicate == Predicate::sge) && n == 0) {
      load(Reg::ax, a, 0);
      line(Op::shl, reg(acc), imm(1));
      return predicate == Predicate::slt ? Cond::b : Cond::ae;
    }
    if (carry && !constant && (predicate == Predicate::ugt || predicate == Predicate::ule) &&
        (a.kind == Val::Kind::memory || a.kind == Val::Kind::constant)) {
      compare(b, a);
      return condition_of(swapped(predicate));
    }
    compare(a, b);
    return condition_of(predicate);
  }
  if (equality) {
    // A word of b that is zero needs no XOR: a's word is already the
    // difference, and the closing OR sets the zero flag for the whole.
    load(Reg::ax, a, 0);
    if (!is_zero_word(b, 0)) line(Op::xor_, reg(Reg::ax), source(b, 0));
    for (unsigned i = 1; i < words; ++i) {
      if (is_zero_word(b, i)) {
        line(Op::or_, reg(Reg::ax), source(a, i));
        continue;
      }
      load(Reg::dx, a, i);
      line(Op::xor_, reg(Reg::dx), source(b, i));
      line(Op::or_, reg(Reg::ax), reg(Reg::dx));
    }
    return condition_of(predicate);
  }
  // A subtraction over all words leaves the carry and the sign and overflow
  // of the whole; the zero flag would be the top word's only, so a > b is
  // tested as b < a.
  if (predicate == Predicate::ugt || predicate == Predicate::ule || predicate == Predicate::sgt ||
      predicate == Predicate::sle) {
    std::swap(a, b);
    predicate = swapped(predicate);
  }
  load(Reg::ax, a, 0);
  line(Op::sub, reg(Reg::ax), source(b, 0));
  for (unsigned i = 1; i < words; ++i) {
    load(Reg::ax, a, i, true);
    line(Op::sbb, reg(Reg::ax), source(b, i));
  }
  return condition_of(predicate);
}

void FunctionEmitter::emit_icmp(const Instruction& in) {
  Cond cc = emit_compare(in.predicate, in.operands[0], in.operands[1], true);
  if (cc == Cond::b || cc == Cond::ae) {
    // SBB makes 0 or -1 of the carry: then NEG gives 1 where it was set,
    // INC 1 where it was clear, AX whole.
    line(Op::sbb, reg(Reg::ax), reg(Reg::ax));
    line(cc == Cond::b ? Op::neg : Op::inc, reg(Reg::ax));
    line(Op::mov, result_word(0), reg(Reg::ax));
    if (!discarding_) zero_extended_.insert(in.result);
    return;
  }
  std::string done = new_label();
  line(Op::mov, reg(Reg::al), imm(1));
  jump(cc, done);
  line(Op::mov, reg(Reg::al), imm(0));
  place(done);
  line(Op::mov, result_word(0), reg(Reg::ax));
}

void FunctionEmitter::emit_select(const Instruction& in) {
  unsigned words = words_of(*in.type);
  const Operand& condition = in.operands[0];
  auto found = condition.kind == Operand::Kind::local ? deferred_.find(condition.name) : deferred_.end();
  const Instruction* compare = nullptr;
  if (found != deferred_.end() && found->second->opcode == Opcode::icmp) compare = found->second;
  Val t = val(in.operands[1]);
  Val f = val(in.operands[2]);
  if (found != deferred_.end() && compare == nullptr) {
    // An and, or or not: its jumps choose, each side loaded on its own path.
    const std::string otherwise = new_label();
    const std::string done = new_label();
    jump_when(condition, false, otherwise);
    load_all(t, words);
    line(Op::jmp, label_operand(done));
    place(otherwise);
    load_all(f, words);
    place(done);
    store_all(words);
    return;
  }
  Val c = found != deferred_.end() ? Val{} : val(condition);
  if (compare == nullptr && c.kind == Val::Kind::constant) {
    load_all((c.bits & 1) != 0 ? t : f, words);
    store_all(words);
    return;
  }
  Cond cc = Cond::ne;
  if (compare != nullptr) {
    cc = emit_compare(compare->predicate, compare->operands[0], compare->operands[1]);
    load_all(t, words, true);
  } else {
    load_all(t, words);
    if (c.kind != Val::Kind::memory) refuse("a select on this condition");
    line(Op::cmp, byte_of(held(c)), imm(0));
  }
  std::string done = new_label();
  jump(cc, done);
  load_all(f, words);
  place(done);
  store_all(words);
}

void FunctionEmitter::emit_branch(const Instruction& in, const std::string& next_label) {
  if (in.labels.size() == 1) {
    if (in.labels[0] != next_label) line(Op::jmp, label_operand(block_label(in.labels[0])));
    return;
  }
  const Operand& condition = in.operands[0];
  if (condition.kind != Operand::Kind::local || deferred_.count(condition.name) == 0) {
    Val c = val(condition);
    if (c.kind == Val::Kind::constant) {
      const std::string& target = in.labels[(c.bits & 1) != 0 ? 0 : 1];
      if (target != next_label) line(Op::jmp, label_operand(block_label(target)));
      return;
    }
  }
  const std::string& t = in.labels[0];
  const std::string& f = in.labels[1];
  if (t == next_label) {
    jump_when(condition, false, block_label(f));
  } else {
    jump_when(condition, true, block_label(t));
    if (f != next_label) line(Op::jmp, label_operand(block_label(f)));
  }
}

void FunctionEmitter::zero_extend_registers(unsigned from_width, unsigned to_words) {
  if (from_width <= 8) line(Op::mov, reg(Reg::ah), imm(0));
  unsigned from_words = from_width <= 16 ? 1 : from_width <= 32 ? 2 : 4;
  for (unsigned i = from_words; i < to_words; ++i) line(Op::xor_, reg(REGISTER[i]), reg(REGISTER[i]));
}

void FunctionEmitter::sign_extend_registers(unsigned from_width, unsigned to_words) {
  if (from_width == 1) line(Op::neg, reg(Reg::al));
  if (from_width <= 8) line(Op::cbw);
  if (to_words >= 2 && from_width <= 16) line(Op::cwd);
  if (to_words == 4) {
    if (from_width == 32) {
      // The sign of DX into CX and BX: CWD works on AX only.
      line(Op::mov, reg(Reg::bx), reg(Reg::ax));
      line(Op::mov, reg(Reg::ax), reg(Reg::dx));
      line(Op::cwd);
      line(Op::mov, reg(Reg::cx), reg(Reg::dx));
      line(Op::xchg, reg(Reg::ax), reg(Reg::dx));
      line(Op::xchg, reg(Reg::ax), reg(Reg::bx));
      line(Op::mov, reg(Reg::bx), reg(Reg::cx));
    } else {
      line(Op::mov, reg(Reg::cx), reg(Reg::dx));
      line(Op::mov, reg(Reg::bx), reg(Reg::dx));
    }
  }
}

void FunctionEmitter::emit_cast(const Instruction& in) {
  const Opcode o = in.opcode;
  const Type& from = *in.operands[0].type;
  unsigned from_width = width_of(from);
  unsigned to_words = words_of(*in.type);
  Val v = val(in.operands[0]);
  unsigned from_words = words_of(from);
  if (o == Opcode::trunc) {
    // Only a truncation to i1 has code: the rest are views of the low bits.
    load(Reg::ax, v, 0);
    line(Op::and_, reg(Reg::al), imm(1));
    store_all(1);
    return;
  }
  if (o == Opcode::bitcast || o == Opcode::freeze || (o == Opcode::ptrtoint && to_words == 1)) {
    load_all(v, std::min(from_words, to_words));
    store_all(to_words);
    return;
  }
  load_all(v, std::min(from_words, to_words));
  if (o == Opcode::sext) {
    sign_extend_registers(from_width, to_words);
  } else {
    zero_extend_registers(is_zero_extended(in.operands[0]) ? 16 : from_width, to_words);
  }
  store_all(to_words);
}

void FunctionEmitter::emit_getelementptr(const Instruction& in) {
  Val base = val(in.operands[0]);
  int32_t offset = 0;
  // The constant part is added last; each variable index is scaled into AX.
  bool loaded = false;
  auto ensure_base = [&]() {
    if (loaded) return;
    load(Reg::bx, base, 0);
    loaded = true;
  };
  TypeRef current = in.source_type;
  for (size_t i = 1; i < in.operands.size(); ++i) {
    const Operand& index = in.operands[i];
    uint32_t scale = 0;
    if (i == 1) {
      scale = size_of(*current);
    } else if (current->kind == Type::Kind::structure) {
      if (index.kind != Operand::Kind::constant) refuse("a variable structure index");
      offset += int32_t(field_offset(*current, index.value));
      current = current->fields.at(size_t(index.value));
      continue;
    } else if (current->kind == Type::Kind::array) {
      current = current->element;
      scale = size_of(*current);
    } else {
      refuse("getelementptr into a scalar");
    }
    Val iv = val(index);
    unsigned iw = width_of(*index.type);
    if (iv.kind == Val::Kind::constant) {
      int64_t n = int64_t(iv.bits);
      if (iw < 64) n = (n << (64 - iw)) >> (64 - iw);
      offset += int32_t(n * int64_t(scale));
      continue;
    }
    ensure_base();
    load(Reg::ax, iv, 0);
    if (iw == 1) line(Op::neg, reg(Reg::ax));  // an i1 index is signed: 1 is -1
    if (iw <= 8) line(Op::cbw);
    if (scale == 0) continue;
    if ((scale & (scale - 1)) == 0) {
      unsigned k = 0;
      while ((1u << k) < scale) ++k;
      if (k <= 2) {
        for (unsigned s = 0; s < k; ++s) line(Op::shl, reg(Reg::ax), imm(1));
      } else {
        line(Op::mov, reg(Reg::cl), imm(k));
        line(Op::shl, reg(Reg::ax), reg(Reg::cl));
      }
    } else {
      line(Op::mov, reg(Reg::cx), imm(scale));
      line(Op::mul, reg(Reg::cx));
    }
    line(Op::add, reg(Reg::bx), reg(Reg::ax));
  }
  if (!loaded) {
    Val b = base;
    if (b.kind == Val::Kind::frame_address || b.kind == Val::Kind::global_address) {
      b.offset += offset;
      offset = 0;
    } else if (b.kind == Val::Kind::constant) {
      b.bits += uint64_t(int64_t(offset));
      offset = 0;
    }
    load(Reg::bx, b, 0);
  }
  if (offset != 0) line(Op::add, reg(Reg::bx), imm(offset));
  line(Op::mov, result_word(0), reg(Reg::bx));
}

void FunctionEmitter::emit_call(const Instruction& in) {
  const Operand& callee = in.operands[0];
  if (callee.kind == Operand::Kind::global_address && callee.name.rfind("llvm.", 0) == 0) {
    emit_intrinsic(in, callee.name);
    return;
  }
  int32_t pushed = 0;
  // A translated function takes the high byte of an i1 or i8 argument as
  // undefined, whatever the IR's attribute says: only the hand-written
  // routines need it extended.
  const bool translated_callee =
      callee.kind == Operand::Kind::global_address && callers_.translated.count(callee.name) != 0;
  for (size_t i = in.operands.size() - 1; i >= 1; --i) {
    const Operand& arg = in.operands[i];
    Val v = val(arg);
    unsigned width = width_of(*arg.type);
    unsigned words = words_of(*arg.type);
    const std::string extension = translated_callee ? "" : in.argument_extension[i - 1];
    if (in.argument_byval[i - 1]) {
      // The structure's bytes, in whole words, are the argument.
      int32_t bytes = int32_t((size_of(*in.argument_byval[i - 1]) + 1) / 2 * 2);
      Address at = address(v);
      for (int32_t w = bytes - 2; w >= 0; w -= 2) line(Op::push, at.at(w));
      pushed += bytes;
      continue;
    }
    pushed += int32_t(words) * 2;
    if (width <= 8 && !extension.empty() && v.kind != Val::Kind::constant &&
        !(extension == "zeroext" && is_zero_extended(arg))) {
      load(Reg::ax, v, 0);
      if (extension == "zeroext") {
        line(Op::mov, reg(Reg::ah), imm(0));
      } else {
        if (width == 1) line(Op::neg, reg(Reg::al));
        line(Op::cbw);
      }
      line(Op::push, reg(Reg::ax));
      continue;
    }
    if (width <= 8 && v.kind == Val::Kind::constant) {
      uint64_t bits = v.bits & (width == 1 ? 1 : 0xFF);
      if (extension == "signext" && (bits & (width == 1 ? 1 : 0x80)) != 0) bits |= 0xFF00 | (width == 1 ? 0xFF : 0);
      v.bits = bits;
    }
    auto held = held_addresses_.find(v.offset);
    if (v.kind == Val::Kind::frame_address && held != held_addresses_.end()) {
      line(Op::push, memory(held->second));
      continue;
    }
    for (int w = int(words) - 1; w >= 0; --w) {
      if (v.kind == Val::Kind::memory) {
        line(Op::push, source(v, unsigned(w)));
      } else {
        load(Reg::ax, v, unsigned(w));
        line(Op::push, reg(Reg::ax));
      }
    }
  }
  Val target = val(callee);
  if (target.kind == Val::Kind::global_address && target.offset == 0) {
    line(Op::call, label_operand(target.symbol));
    auto removes = removal_.find(callee.name);
    if (removes != removal_.end()) {
      code_.back().removes = uint16_t(removes->second);
      pushed = 0;
    }
  } else if (target.kind == Val::Kind::memory) {
    line(Op::call, held(target));
  } else {
    refuse("a call through this pointer");
  }
  if (pushed > 0) line(Op::add, reg(Reg::sp), imm(pushed));
  if (in.type->kind != Type::Kind::void_ && !in.result.empty() && plan_.uses[in.result] > 0) {
    store_all(words_of(*in.type));
  }
}

void FunctionEmitter::negate_registers(unsigned words, unsigned width) {
  if (width <= 8) {
    line(Op::neg, reg(Reg::al));
  } else if (words == 1) {
    line(Op::neg, reg(Reg::ax));
  } else {
    for (unsigned i = 0; i < words; ++i) line(Op::not_, reg(REGISTER[i]));
    line(Op::add, reg(Reg::ax), imm(1));
    for (unsigned i = 1; i < words; ++i) line(Op::adc, reg(REGISTER[i]), imm(0));
  }
}

void FunctionEmitter::emit_intrinsic(const Instruction& in, const std::string& name) {
  auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  if (starts("llvm.lifetime.") || starts("llvm.va_end") || starts("llvm.assume") ||
      starts("llvm.experimental.noalias.scope.decl") || starts("llvm.dbg.")) {
    return;
  }
  if (starts("llvm.va_start")) {
    line(Op::lea, reg(Reg::ax), memory(4 + plan_.fixed_argument_bytes));
    Address at = address(val(in.operands[1]));
    line(Op::mov, at.at(0), reg(Reg::ax));
    return;
  }
  if (starts("llvm.memcpy.") || starts("llvm.memset.")) {
    bool copy = starts("llvm.memcpy.");
    line(Op::push, reg(Reg::di));
    load(Reg::di, val(in.operands[1]), 0);
    if (copy) {
      line(Op::push, reg(Reg::si));
      load(Reg::si, val(in.operands[2]), 0);
    } else {
      load(Reg::ax, val(in.operands[2]), 0);
    }
    load(Reg::cx, val(in.operands[3]), 0);
    line(copy ? Op::rep_movsb : Op::rep_stosb);
    if (copy) line(Op::pop, reg(Reg::si));
    line(Op::pop, reg(Reg::di));
    return;
  }
  if (starts("llvm.memmove.")) {
    // Copied upwards when the destination lies below the source, else from
    // the last byte down, so that an overlap reads each byte before it is
    // written.
    line(Op::push, reg(Reg::di));
    line(Op::push, reg(Reg::si));
    load(Reg::di, val(in.operands[1]), 0);
    load(Reg::si, val(in.operands[2]), 0);
    load(Reg::cx, val(in.operands[3]), 0);
    std::string upwards = new_label();
    std::string done = new_label();
    line(Op::cmp, reg(Reg::di), reg(Reg::si));
    jump(Cond::be, upwards);
    line(Op::add, reg(Reg::si), reg(Reg::cx));
    line(Op::dec, reg(Reg::si));
    line(Op::add, reg(Reg::di), reg(Reg::cx));
    line(Op::dec, reg(Reg::di));
    line(Op::std);
    line(Op::rep_movsb);
    line(Op::cld);
    line(Op::jmp, label_operand(done));
    place(upwards);
    line(Op::rep_movsb);
    place(done);
    line(Op::pop, reg(Reg::si));
    line(Op::pop, reg(Reg::di));
    return;
  }
  if (in.type->kind == Type::Kind::void_) refuse("intrinsic '" + name + "' not handled");
  unsigned words = words_of(*in.type);
  unsigned width = width_of(*in.type);
  if (starts("llvm.usub.sat.")) {
    Val a = val(in.operands[1]);
    Val b = val(in.operands[2]);
    load_all(a, words);
    if (width <= 8) {
      line(Op::sub, reg(Reg::al), source_byte(b));
    } else {
      for (unsigned i = 0; i < words; ++i) line(i == 0 ? Op::sub : Op::sbb, reg(REGISTER[i]), source(b, i));
    }
    std::string done = new_label();
    jump(Cond::nc, done);
    for (unsigned i = 0; i < words; ++i) line(Op::xor_, reg(REGISTER[i]), reg(REGISTER[i]));
    place(done);
    store_all(words);
    return;
  }
  if (starts("llvm.smax.") || starts("llvm.smin.") || starts("llvm.umax.") ||
      starts("llvm.umin.")) {
    // a when it compares as the one wanted, else b: the compare's flags
    // survive the MOVs that load a.
    const bool is_signed = name[5] == 's';
    const bool is_max = name.compare(6, 3, "max") == 0;
    Predicate keep_a = is_max ? (is_signed ? Predicate::sge : Predicate::uge)
                              : (is_signed ? Predicate::sle : Predicate::ule);
    Cond cc = emit_compare(keep_a, in.operands[1], in.operands[2]);
    load_all(val(in.operands[1]), words, true);
    std::string done = new_label();
    jump(cc, done);
    load_all(val(in.operands[2]), words);
    place(done);
    store_all(words);
    return;
  }
  if (starts("llvm.abs.")) {
    load_all(val(in.operands[1]), words);
    Reg top = width <= 8 ? Reg::al : REGISTER[words - 1];
    line(Op::test, reg(top), reg(top));
    std::string done = new_label();
    jump(Cond::ns, done);
    negate_registers(words, width);
    place(done);
    store_all(words);
    return;
  }
  if (starts("llvm.fshl.")) {
    // (a << k) | (b >> (width - k)): the top bits of b shifted in below a.
    Val a = val(in.operands[1]);
    Val b = val(in.operands[2]);
    Val count = val(in.operands[3]);
    if (count.kind != Val::Kind::constant) refuse("a funnel shift by a variable count");
    unsigned k = unsigned(count.bits % width);
    if (k == 0) {
      load_all(a, words);
    } else if (k == 1 && words > 1) {
      // The top bit of b into the carry, then a through the carry: MOV keeps it.
      load(Reg::ax, b, words - 1);
      line(Op::shl, reg(Reg::ax), imm(1));
      load_all(a, words, true);
      for (unsigned i = 0; i < words; ++i) line(Op::rcl, reg(REGISTER[i]), imm(1));
    } else if (words == 1) {
      // An i8's high byte is undefined: shifted right as a word, it would
      // bring its bits into the low byte.
      const Reg low = width <= 8 ? Reg::al : Reg::ax;
      const Reg high = width <= 8 ? Reg::dl : Reg::dx;
      load(Reg::ax, a, 0);
      load(Reg::dx, b, 0);
      line(Op::mov, reg(Reg::cl), imm(k));
      line(Op::shl, reg(low), reg(Reg::cl));
      line(Op::mov, reg(Reg::cl), imm(width - k));
      line(Op::shr, reg(high), reg(Reg::cl));
      line(Op::or_, reg(low), reg(high));
    } else {
      Val shift = count;
      shift.bits = k;
      const std::string suffix = words == 2 ? "32" : "64";
      emit_helper_call("ir86_shl" + suffix, a, shift, words, true);
      store_all(words);
      shift.bits = width - k;
      emit_helper_call("ir86_lshr" + suffix, b, shift, words, true);
      for (unsigned i = 0; i < words; ++i) line(Op::or_, result_word(i), reg(REGISTER[i]));
      return;
    }
    store_all(words);
    return;
  }
  refuse("intrinsic '" + name + "' not handled");
}

void FunctionEmitter::emit_va_arg(const Instruction& in) {
  unsigned words = words_of(*in.type);
  Val list = val(in.operands[0]);
  Address at = address(list);
  bool through_bx = at.through_bx();
  if (through_bx) line(Op::push, reg(Reg::bx));
  line(Op::mov, reg(Reg::bx), at.at(0));
  for (unsigned i = 0; i < words; ++i) {
    line(Op::mov, reg(Reg::ax), mem(2, Reg::bx, int32_t(2 * i)));
    line(Op::mov, result_word(i), reg(Reg::ax));
  }
  if (through_bx) {
    line(Op::pop, reg(Reg::bx));
    line(Op::add, mem(2, Reg::bx, 0), imm(2 * words));
  } else {
    line(Op::add, at.at(0), imm(2 * words));
  }
}

void FunctionEmitter::emit_return(const Instruction& in) {
  if (!in.operands.empty()) {
    unsigned words = words_of(*in.type);
    unsigned width = width_of(*in.type);
    load_all(val(in.operands[0]), words);
    // Translated callers take AH of an i1 or i8 result as undefined.
    const bool extend = callers_.only_translated.count(f_.name) == 0;
    if (extend && width <= 8 && f_.return_extension.find("zeroext") != std::string::npos &&
        !is_zero_extended(in.operands[0])) {
      line(Op::mov, reg(Reg::ah), imm(0));
    }
    if (extend && width <= 8 && f_.return_extension.find("signext") != std::string::npos) {
      if (width == 1) line(Op::neg, reg(Reg::al));
      line(Op::cbw);
    }
  }
  line(Op::mov, reg(Reg::sp), reg(Reg::bp));
  line(Op::pop, reg(Reg::bp));
  uint32_t result = 0;
  if (!in.operands.empty()) {
    for (unsigned i = 0; i < words_of(*in.type); ++i) result |= bit(REGISTER[i]);
  }
  code_.push_back(ret_passing(result));
  auto removes = removal_.find(f_.name);
  if (removes != removal_.end()) code_.back().a = imm(removes->second);
}

// The initial bytes of a global, with the addresses of other globals.
void emit_global(const Global& g, std::ostringstream& out) {
  std::string name = nasm_name(g.name);
  if (g.zero) {
    out << "section .bss\n";
    if (g.align > 1) out << "align " << g.align << ", resb 1\n";
    out << name << ": resb " << g.bytes.size() << "\n";
    return;
  }
  out << "section .data\n";
  if (g.align > 1) out << "align " << g.align << ", db 0\n";
  out << name << ":";
  std::map<uint32_t, const Relocation*> at;
  for (const Relocation& r : g.relocations) at[r.offset] = &r;
  size_t in_line = 0;
  for (uint32_t i = 0; i < g.bytes.size();) {
    if (at.count(i) != 0) {
      out << (in_line > 0 ? "\n" : "") << "    dw " << nasm_name(at[i]->symbol) << signed_offset(at[i]->addend)
          << "\n";
      in_line = 0;
      i += 2;
      continue;
    }
    out << (in_line == 0 ? "    db " : ", ") << unsigned(g.bytes[i]);
    if (++in_line == 16) {
      out << "\n";
      in_line = 0;
    }
    ++i;
  }
  if (in_line > 0 || g.bytes.empty()) out << "\n";
}

}  // namespace

std::string translate(const Module& module, const std::set<std::string>* hand_written) {
  std::ostringstream out;
  std::set<std::string> helpers;
  const CallersOfModule callers = callers_of_module(module, hand_written);
  const std::map<std::string, int32_t> removal = argument_removal(module, callers);
  out << "; Translated from LLVM IR by ir86: do not edit.\n";
  out << "cpu 8086\n";
  out << "section .text\n";
  std::vector<Code> routines(module.functions.size());
  for (size_t i = 0; i < module.functions.size(); ++i) {
    FunctionEmitter(module.functions[i], routines[i], helpers, removal, callers).emit();
  }
  share_return_tails(routines);
  for (const Code& routine : routines) out << "section .text\n\n" << print(routine);
  for (const Global& g : module.globals) emit_global(g, out);
  out << "\nsection .text\n";
  for (const std::string& h : helpers) out << "%define USES_" << h << "\n";
  out << "%include \"ir86_helpers.asm\"\n";
  return out.str();
}

}  // namespace ir86
