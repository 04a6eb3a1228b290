// The peepholes over the code generator's naive code (see peephole.h).
#include "peephole.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <string>

#include "liveness.h"

namespace ir86 {

namespace {

const Reg MIRRORED[] = {Reg::ax, Reg::bx, Reg::cx, Reg::dx};

bool is_mirrored(const Arg& a) {
  return a.is_reg() && (a.reg == Reg::ax || a.reg == Reg::bx || a.reg == Reg::cx || a.reg == Reg::dx);
}

// Memory a mirror may stand for: a slot off BP, a global's bytes or an
// absolute address.
bool is_fixed(const Arg& a) { return a.is_mem() && (a.reg == Reg::bp || a.reg == Reg::none); }

bool same_place(const Arg& a, const Arg& b) { return a.reg == b.reg && a.symbol == b.symbol && a.value == b.value; }

// Whether two fixed words share a byte: a word store at [x+2] changes the
// words at [x+1] and [x+3] too. Different symbols, and BP and a symbol, are
// different memory; an absolute address may be any.
bool words_overlap(const Arg& a, const Arg& b) {
  const bool absolute_a = a.reg == Reg::none && a.symbol.empty();
  const bool absolute_b = b.reg == Reg::none && b.symbol.empty();
  if (a.reg != b.reg || a.symbol != b.symbol) return absolute_a || absolute_b;
  return a.value - b.value < 2 && b.value - a.value < 2;
}

bool is_block_slot(const Arg& a, const std::set<int32_t>& block_slots) {
  return a.is_mem() && a.reg == Reg::bp && a.symbol.empty() && block_slots.count(a.value) != 0;
}

// What each of AX, BX, CX and DX holds a copy of: memory words.
struct Mirrors {
  std::array<std::vector<Arg>, 4> held;

  static size_t index(Reg r) {
    for (size_t i = 0; i < 4; ++i) {
      if (MIRRORED[i] == word_of(r)) return i;
    }
    return 4;
  }
  void clear() {
    for (auto& h : held) h.clear();
  }
  void forget_register(Reg r) {
    size_t i = index(r);
    if (i < 4) held[i].clear();
  }
  template <typename Drop>
  void forget_if(Drop drop) {
    for (auto& h : held) {
      for (size_t k = 0; k < h.size();) {
        if (drop(h[k])) {
          h.erase(h.begin() + long(k));
        } else {
          ++k;
        }
      }
    }
  }
  void hold(Reg r, const Arg& m) {
    for (const Arg& x : held[index(r)]) {
      if (same_place(x, m)) return;
    }
    held[index(r)].push_back(m);
  }
  Reg holding(const Arg& m) const {
    for (size_t i = 0; i < 4; ++i) {
      for (const Arg& x : held[i]) {
        if (same_place(x, m)) return MIRRORED[i];
      }
    }
    return Reg::none;
  }
};

}  // namespace

Code mirror_loads(const Code& code, const std::set<int32_t>& unreached) {
  Code out;
  Mirrors mirrors;
  for (const Inst& in : code) {
    if (in.op == Op::label) {
      mirrors.clear();
      out.push_back(in);
      continue;
    }
    if (in.op == Op::mov && is_mirrored(in.a) && is_fixed(in.b) && in.b.size == 2) {
      Reg r = mirrors.holding(in.b);
      if (r == in.a.reg) continue;  // already there
      mirrors.forget_register(in.a.reg);
      out.push_back(r != Reg::none ? make(Op::mov, in.a, reg(r)) : in);
      mirrors.hold(in.a.reg, in.b);
      continue;
    }
    if (in.op == Op::mov && is_fixed(in.a) && in.a.size == 2 && is_mirrored(in.b)) {
      mirrors.forget_if([&](const Arg& m) { return words_overlap(m, in.a); });
      mirrors.hold(in.b.reg, in.a);
      out.push_back(in);
      continue;
    }
    out.push_back(in);
    if (in.op == Op::call || in.op == Op::rep_movsb || in.op == Op::rep_stosb || in.op == Op::xchg) {
      mirrors.clear();
      continue;
    }
    if (in.op == Op::mul || in.op == Op::div || in.op == Op::cwd || in.op == Op::cbw) {
      mirrors.forget_register(Reg::ax);
      mirrors.forget_register(Reg::dx);
    }
    if (in.op == Op::cmp || in.op == Op::test || in.op == Op::push || in.op == Op::jmp || in.op == Op::jcc) continue;
    if (in.a.is_reg()) mirrors.forget_register(in.a.reg);
    if (in.a.is_mem()) {
      if (is_fixed(in.a) && in.a.size == 2) {
        mirrors.forget_if([&](const Arg& m) { return words_overlap(m, in.a); });
      } else {
        // A write through a pointer reaches any memory but the words no
        // pointer reaches; a byte store may touch the word slot below it.
        mirrors.forget_if([&](const Arg& m) { return !is_block_slot(m, unreached); });
        if (is_fixed(in.a)) mirrors.clear();
      }
    }
  }
  return out;
}

Code drop_dead_stores(const Code& code, const std::set<int32_t>& block_slots) {
  std::vector<bool> drop(code.size(), false);
  auto names = [](const Inst& in, const Arg& slot) {
    for (const Arg* o : {&in.a, &in.b}) {
      if (o->is_mem() && same_place(*o, slot)) return true;
    }
    return false;
  };
  for (size_t i = code.size(); i-- > 0;) {
    const Inst& in = code[i];
    if (in.op != Op::mov || in.a.size != 2 || !is_block_slot(in.a, block_slots)) continue;
    bool read = false;
    for (size_t j = i + 1; j < code.size(); ++j) {
      const Inst& later = code[j];
      if (later.op == Op::label && later.a.symbol.rfind(".@", 0) != 0) break;
      if (!drop[j] && names(later, in.a)) {
        read = true;
        break;
      }
    }
    if (!read) drop[i] = true;
  }
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    if (!drop[i]) out.push_back(code[i]);
  }
  return out;
}

Code peephole(const Code& code, const std::set<int32_t>& block_slots, const std::set<int32_t>& unreached) {
  return drop_dead_stores(mirror_loads(code, unreached), block_slots);
}

namespace {

// A word register a value may be moved through: not SP, not BP.
bool is_value_register(const Arg& a) {
  return a.is_reg() && !is_byte(a.reg) && a.reg != Reg::sp && a.reg != Reg::bp && a.reg != Reg::none;
}

// Whether the operand reads or names word register r (itself, a byte of
// it, or as the base of memory).
bool mentions(const Arg& a, Reg r) {
  if (a.is_reg()) return word_of(a.reg) == r;
  if (a.is_mem()) return a.reg == r;
  return false;
}

bool mentions(const Inst& in, Reg r) { return mentions(in.a, r) || mentions(in.b, r); }

bool is_move_into_register(const Inst& in) {
  return (in.op == Op::mov || in.op == Op::lea) && in.a.is_reg() && word_of(in.a.reg) != Reg::sp &&
         word_of(in.a.reg) != Reg::bp;
}

bool is_identity(const Inst& in) { return in.op == Op::mov && in.a.is_reg() && in.a == in.b; }

// Instructions that take any source: register, memory or immediate.
bool takes_any_source(Op op) {
  switch (op) {
    case Op::mov: case Op::add: case Op::adc: case Op::sub: case Op::sbb:
    case Op::and_: case Op::or_: case Op::xor_: case Op::cmp: case Op::test:
      return true;
    default:
      return false;
  }
}

// Instructions that change their only or first operand from it and a source.
bool updates_first(Op op) {
  switch (op) {
    case Op::add: case Op::adc: case Op::sub: case Op::sbb: case Op::and_: case Op::or_: case Op::xor_:
    case Op::shl: case Op::shr: case Op::sar: case Op::rcl: case Op::rcr:
    case Op::neg: case Op::not_: case Op::inc: case Op::dec:
      return true;
    default:
      return false;
  }
}

bool is_shift(Op op) { return op == Op::shl || op == Op::shr || op == Op::sar || op == Op::rcl || op == Op::rcr; }

// An instruction is valid on the 8086 with its operands as they are.
bool valid(const Inst& in) {
  if (in.a.is_mem() && in.b.is_mem()) return false;
  if (in.a.is_imm()) return false;  // no PUSH, CMP, TEST or CALL of an immediate on the 8086
  return !in.b.is_imm() || takes_any_source(in.op) || is_shift(in.op);
}

bool can_be_base(Reg r) { return r == Reg::bx || r == Reg::si || r == Reg::di; }

}  // namespace

Code drop_dead_moves(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    if (is_move_into_register(code[i]) && !live[i].has(size_t(word_of(code[i].a.reg)))) continue;
    if (is_identity(code[i])) continue;
    out.push_back(code[i]);
  }
  return out;
}

Code propagate_copies(const Code& code) {
  Code out = code;
  for (size_t i = 0; i < out.size(); ++i) {
    const Inst move = out[i];
    if (move.op != Op::mov || !is_value_register(move.a) || !is_value_register(move.b) || move.a == move.b) continue;
    const Reg a = move.a.reg;
    const Reg x = move.b.reg;
    for (size_t j = i + 1; j < out.size(); ++j) {
      Inst& in = out[j];
      if (in.op == Op::label || in.op == Op::jmp || in.op == Op::jcc || in.op == Op::ret || in.op == Op::call ||
          in.op == Op::xchg) {
        break;
      }
      bool halves = false;
      for (const Arg* o : {&in.a, &in.b}) {
        if (o->is_reg() && is_byte(o->reg) && (word_of(o->reg) == a || word_of(o->reg) == x)) halves = true;
      }
      if (halves) break;
      Inst changed = in;
      if (changed.b.is_reg(a)) changed.b = reg(x);
      if (changed.a.is_reg(a) && !writes_first(changed.op)) changed.a = reg(x);
      bool based = false;
      for (Arg* o : {&changed.a, &changed.b}) {
        if (o->is_mem() && o->reg == a) {
          if (!can_be_base(x)) based = true;
          o->reg = x;
        }
      }
      const RegisterUse use = register_use(in);
      if (based || (register_use(changed).read & bit(a)) != 0) break;
      in = changed;
      if ((use.written & (bit(a) | bit(x))) != 0) break;
    }
  }
  Code kept;
  for (const Inst& in : out) {
    if (!is_identity(in)) kept.push_back(in);
  }
  return kept;
}

Code fold_moves(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  auto dead_after = [&](size_t i, Reg r) { return !live[i].has(size_t(r)); };
  Code out;
  size_t i = 0;
  while (i < code.size()) {
    const Inst& move = code[i];
    const bool is_load = move.op == Op::mov && is_value_register(move.a) && !move.b.is_none();
    if (!is_load || i + 1 >= code.size()) {
      out.push_back(code[i++]);
      continue;
    }
    const Reg a = move.a.reg;
    const Arg& x = move.b;
    const Inst& next = code[i + 1];
    const bool x_stays = !mentions(x, a) || x.is_reg();  // X is the same place after the move
    // mov A, X; mov X, A
    if (x_stays && !x.is_imm() && next.op == Op::mov && next.a == x && next.b.is_reg(a)) {
      out.push_back(move);
      i += 2;
      continue;
    }
    // mov A, X; op A, Y; mov X, A
    if (x_stays && !x.is_imm() && i + 2 < code.size() && updates_first(next.op) && next.a.is_reg(a) &&
        !mentions(next.b, a) && code[i + 2].op == Op::mov && code[i + 2].a == x && code[i + 2].b.is_reg(a) &&
        dead_after(i + 2, a)) {
      Inst folded = make(next.op, x, next.b);
      if (valid(folded)) {
        out.push_back(folded);
        i += 3;
        continue;
      }
    }
    // mov A, X; an instruction that reads A, after which A is dead
    if (!x.is_reg() && dead_after(i + 1, a) && (register_use(next).written & bit(a)) == 0) {
      Inst changed = next;
      if (changed.b.is_reg(a) && takes_any_source(changed.op)) changed.b = x;
      if (changed.a.is_reg(a) && (changed.op == Op::push || changed.op == Op::cmp || changed.op == Op::test ||
                                  changed.op == Op::call)) {
        changed.a = x;
      }
      if (x.is_imm()) {
        for (Arg* o : {&changed.a, &changed.b}) {
          if (o->is_mem() && o->reg == a) {
            o->reg = Reg::none;
            o->symbol = x.symbol;
            o->value += x.value;
          }
        }
      }
      if (!mentions(changed, a) && (register_use(changed).read & bit(a)) == 0 && valid(changed)) {
        out.push_back(changed);
        i += 2;
        continue;
      }
    }
    // mov A, X; an instruction that reads A's low byte, after which A is
    // dead: that instruction on X's low byte (its first byte in memory)
    const bool has_low_byte = a == Reg::ax || a == Reg::bx || a == Reg::cx || a == Reg::dx;
    const bool x_has_low_byte = (x.is_mem() && !mentions(x, a)) || (x.is_reg() && (x.reg == Reg::ax ||
                                x.reg == Reg::bx || x.reg == Reg::cx || x.reg == Reg::dx));
    if (has_low_byte && x_has_low_byte && dead_after(i + 1, a) && (register_use(next).written & bit(a)) == 0) {
      Arg low_x = x.is_mem() ? x : reg(low_byte(x.reg));
      if (x.is_mem()) low_x.size = 1;
      Inst changed = next;
      if (changed.b.is_reg(low_byte(a)) && takes_any_source(changed.op)) changed.b = low_x;
      if (changed.a.is_reg(low_byte(a)) && (changed.op == Op::cmp || changed.op == Op::test)) changed.a = low_x;
      if (!mentions(changed, a) && (register_use(changed).read & bit(a)) == 0 && valid(changed)) {
        out.push_back(changed);
        i += 2;
        continue;
      }
    }
    out.push_back(code[i++]);
  }
  return out;
}

Code load_into_copy(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  Code out = code;
  std::vector<bool> drop(code.size(), false);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const Inst& load = out[i];
    const Inst& copy = out[i + 1];
    if (load.op != Op::mov || !is_value_register(load.a) || load.b.is_none() || copy.op != Op::mov ||
        !is_value_register(copy.a) || !copy.b.is_reg(load.a.reg) || copy.a == copy.b) {
      continue;
    }
    const Reg a = load.a.reg;
    const Reg x = copy.a.reg;
    // The reads of A up to where A is written or dead, each on X instead.
    Code changed;
    bool done = false;
    size_t j = i + 2;
    for (; j < out.size(); ++j) {
      const Inst& in = out[j];
      const bool control = in.op == Op::label || in.op == Op::jmp || in.op == Op::jcc || in.op == Op::ret ||
                           in.op == Op::call || in.op == Op::xchg;
      bool halves = false;
      for (const Arg* o : {&in.a, &in.b}) {
        if (o->is_reg() && is_byte(o->reg) && (word_of(o->reg) == a || word_of(o->reg) == x)) halves = true;
      }
      if (control || halves) {
        done = !live[j - 1].has(size_t(a));
        break;
      }
      Inst on_x = in;
      if (on_x.b.is_reg(a)) on_x.b = reg(x);
      if (on_x.a.is_reg(a) && !writes_first(on_x.op)) on_x.a = reg(x);
      bool based = false;
      for (Arg* o : {&on_x.a, &on_x.b}) {
        if (o->is_mem() && o->reg == a) {
          if (!can_be_base(x)) based = true;
          o->reg = x;
        }
      }
      const RegisterUse use = register_use(on_x);
      if (based || (use.read & bit(a)) != 0) {
        done = !live[j - 1].has(size_t(a));
        break;
      }
      changed.push_back(on_x);
      if ((use.written & bit(a)) != 0) {
        done = true;
        break;
      }
      if ((use.written & bit(x)) != 0) {
        done = !live[j].has(size_t(a));
        break;
      }
    }
    if (!done) continue;
    out[i + 1] = make(Op::mov, copy.a, load.b);
    drop[i] = true;
    for (size_t k = 0; k < changed.size(); ++k) out[i + 2 + k] = changed[k];
    // The liveness inside the run is no longer that of the code: go on after it.
    i += 1 + changed.size();
  }
  Code kept;
  for (size_t i = 0; i < out.size(); ++i) {
    if (!drop[i]) kept.push_back(out[i]);
  }
  return kept;
}

namespace {

// Instructions whose source may be a register as well as a constant.
bool takes_register_source(Op op) {
  switch (op) {
    case Op::mov: case Op::add: case Op::adc: case Op::sub: case Op::sbb: case Op::and_: case Op::or_:
    case Op::xor_: case Op::cmp: case Op::test:
      return true;
    default:
      return false;
  }
}

}  // namespace

Code reuse_constants(const Code& code) {
  constexpr int64_t UNKNOWN = -1;
  int64_t held[WORD_REGISTERS];
  auto forget_all = [&] { std::fill(std::begin(held), std::end(held), UNKNOWN); };
  forget_all();
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    Inst in = code[i];
    if (in.op == Op::label || in.op == Op::jmp || in.op == Op::ret) forget_all();
    const bool sets_constant = is_value_register(in.a) &&
                               ((in.op == Op::mov && in.b.is_imm() && in.b.symbol.empty()) ||
                                (in.op == Op::xor_ && in.b == in.a));
    if (sets_constant) {
      const int64_t value = in.op == Op::xor_ ? 0 : (in.b.value & 0xFFFF);
      const size_t r = size_t(in.a.reg);
      // XOR sets the flags, a MOV does not: it goes only where they are dead.
      const bool may_change = in.op == Op::mov || flags_dead_after(code, i);
      if (may_change && held[r] == value) continue;
      for (size_t q = 0; q < WORD_REGISTERS && may_change; ++q) {
        if (q != r && held[q] == value) {
          in = make(Op::mov, in.a, reg(Reg(q)));
          break;
        }
      }
      out.push_back(in);
      held[r] = value;
      continue;
    }
    if (takes_register_source(in.op) && in.b.is_imm() && in.b.symbol.empty()) {
      // A constant operand that a register holds: the register, where that
      // is shorter (a word stored to memory: 2 bytes less). The operation
      // and its flags are the same.
      const bool byte_op = in.a.is_reg() ? is_byte(in.a.reg) : in.a.size == 1;
      for (size_t q = 0; q < WORD_REGISTERS; ++q) {
        if (held[q] == UNKNOWN || (byte_op && Reg(q) > Reg::bx)) continue;
        const bool same = byte_op ? (held[q] & 0xFF) == (in.b.value & 0xFF) : held[q] == (in.b.value & 0xFFFF);
        if (!same) continue;
        Inst shorter = in;
        shorter.b = reg(byte_op ? low_byte(Reg(q)) : Reg(q));
        if (encoded_size(shorter) < encoded_size(in)) in = shorter;
        break;
      }
    }
    const uint32_t written = register_use(in).written;
    for (size_t r = 0; r < WORD_REGISTERS; ++r) {
      if ((written >> r & 1) != 0) held[r] = UNKNOWN;
    }
    out.push_back(in);
  }
  return out;
}

Code tidy(const Code& code) {
  Code current = code;
  for (int round = 0; round < 16; ++round) {
    Code next = drop_dead_moves(fold_moves(propagate_copies(load_into_copy(reuse_constants(current)))));
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace ir86

namespace ir86 {

namespace {

bool reads_flags(Op op) { return op == Op::jcc || op == Op::adc || op == Op::sbb || op == Op::rcl || op == Op::rcr; }

// Sets every flag a later instruction could read, from its operands alone.
bool sets_flags(const Inst& in) {
  switch (in.op) {
    case Op::add: case Op::sub: case Op::and_: case Op::or_: case Op::xor_: case Op::cmp: case Op::test:
    case Op::neg: case Op::mul: case Op::div:
    case Op::call: case Op::ret:  // the flags are scratch across a call
      return true;
    case Op::shl: case Op::shr: case Op::sar:
      return in.b.is_imm();  // a shift by CL = 0 changes none
    default:
      return false;
  }
}

bool is_imm(const Arg& a, int32_t v) { return a.is_imm() && a.symbol.empty() && a.value == v; }

}  // namespace

bool flags_dead_after(const Code& code, size_t i) {
  for (size_t j = i + 1; j < code.size(); ++j) {
    const Inst& in = code[j];
    if (reads_flags(in.op) || in.op == Op::jmp) return false;
    if (sets_flags(in)) return true;
  }
  return true;
}

Code shorten(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    Inst in = code[i];
    const bool tests_register = in.a.is_reg() && ((in.op == Op::cmp && is_imm(in.b, 0)) ||
                                                  (in.op == Op::test && in.b == in.a));
    // AND, OR and XOR set the flags as TEST of their result does.
    if (tests_register && !out.empty() && out.back().a == in.a &&
        (out.back().op == Op::and_ || out.back().op == Op::or_ || out.back().op == Op::xor_)) {
      continue;
    }
    // mov R, X; test R, R with R dead after: X compared with 0 itself.
    if (in.op == Op::mov && in.a.is_reg() && !is_byte(in.a.reg) && (in.b.is_mem() || in.b.is_reg()) &&
        !mentions(in.b, in.a.reg) && i + 1 < code.size() && !live[i + 1].has(size_t(in.a.reg))) {
      const Inst& next = code[i + 1];
      if (next.a == in.a && ((next.op == Op::cmp && is_imm(next.b, 0)) || (next.op == Op::test && next.b == in.a))) {
        const Inst compared = in.b.is_mem() ? make(Op::cmp, in.b, imm(0)) : make(Op::test, in.b, in.b);
        if (encoded_size(compared) < encoded_size(in) + encoded_size(make(Op::test, in.a, in.a))) {
          out.push_back(compared);
          ++i;
          continue;
        }
      }
    }
    if (in.op == Op::cmp && in.a.is_reg() && is_imm(in.b, 0)) {
      out.push_back(make(Op::test, in.a, in.a));
      continue;
    }
    if (in.op == Op::add && (is_imm(in.b, 1) || is_imm(in.b, 65535) || is_imm(in.b, -1)) && !in.a.is_none() &&
        !(in.a.is_reg(Reg::sp)) && flags_dead_after(code, i)) {
      // INC and DEC leave the carry: nothing reads it before it is set.
      out.push_back(make(is_imm(in.b, 1) ? Op::inc : Op::dec, in.a));
      continue;
    }
    if (in.op == Op::mov && in.a.is_reg() && !is_byte(in.a.reg) && in.a.reg != Reg::sp && is_imm(in.b, 0) &&
        flags_dead_after(code, i)) {
      out.push_back(make(Op::xor_, in.a, in.a));
      continue;
    }
    if (in.op == Op::add && in.a.is_reg() && can_be_base(in.a.reg) && in.b.is_imm() && in.b.symbol.empty() &&
        i + 1 < code.size() && flags_dead_after(code, i)) {
      // The accesses at R that follow, up to the last read of R.
      const Reg r = in.a.reg;
      Code moved;
      size_t j = i + 1;
      bool folds = false;
      for (; j < code.size(); ++j) {
        Inst next = code[j];
        int based = 0;
        bool other = next.op == Op::label || (register_use(next).written & bit(r)) != 0;
        for (Arg* o : {&next.a, &next.b}) {
          if (o->is_mem() && o->reg == r) {
            ++based;
            o->value += in.b.value;
          } else if (mentions(*o, r)) {
            other = true;
          }
        }
        if (based != 1 || other) break;
        moved.push_back(next);
        if (!live[j].has(size_t(r))) {
          folds = true;
          break;
        }
      }
      if (folds) {
        out.insert(out.end(), moved.begin(), moved.end());
        i = j;
        continue;
      }
    }
    if (in.op == Op::add && in.a.is_reg(Reg::sp) && (is_imm(in.b, 2) || is_imm(in.b, 4)) && flags_dead_after(code, i)) {
      Reg spare = Reg::none;
      for (Reg r : {Reg::cx, Reg::bx, Reg::dx, Reg::si, Reg::di, Reg::ax}) {
        if (!live[i].has(size_t(r)) && spare == Reg::none && r != Reg::si && r != Reg::di) spare = r;
      }
      if (spare != Reg::none) {
        for (int32_t k = 0; k < in.b.value; k += 2) out.push_back(make(Op::pop, reg(spare)));
        continue;
      }
    }
    out.push_back(in);
  }
  return out;
}

Code share_constants(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  auto byte_op = [](const Inst& in) { return in.a.is_reg() ? is_byte(in.a.reg) : in.a.size == 1; };
  auto takes_constant = [&](const Inst& in) {
    return takes_register_source(in.op) && in.b.is_imm() && in.b.symbol.empty() && !in.a.is_reg(Reg::sp) &&
           !in.a.is_reg(Reg::bp);
  };
  auto ends_run = [](const Inst& in) {
    return in.op == Op::label || in.op == Op::jmp || in.op == Op::jcc || in.op == Op::ret || in.op == Op::call;
  };
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    const Inst& first = code[i];
    if (i == 0 || !takes_constant(first) || code[i - 1].op == Op::jmp || code[i - 1].op == Op::ret) {
      out.push_back(first);
      continue;
    }
    const bool byte = byte_op(first);
    const int32_t value = first.b.value & (byte ? 0xFF : 0xFFFF);
    // A byte operation takes the constant's low byte; a word one the whole word.
    auto same_constant = [&](const Inst& in) {
      return takes_constant(in) && (byte_op(in) ? (in.b.value & 0xFF) == (value & 0xFF)
                                                : !byte && (in.b.value & 0xFFFF) == value);
    };
    // The register whose run saves the most: its last instruction, the bytes.
    Reg best = Reg::none;
    size_t best_last = 0;
    long best_gain = 0;
    for (Reg r : {Reg::ax, Reg::bx, Reg::cx, Reg::dx}) {
      if (live[i - 1].has(size_t(r))) continue;
      const Arg source = reg(byte ? low_byte(r) : r);
      long gain = -long(byte ? 2 : 3);
      long run_gain = gain;
      size_t last = i;
      for (size_t j = i; j < code.size() && !ends_run(code[j]); ++j) {
        const Inst& in = code[j];
        const RegisterUse use = register_use(in);
        if (mentions(in, r) || ((use.read | use.written) & bit(r)) != 0) break;
        if (!same_constant(in)) continue;
        Inst shorter = in;
        shorter.b = byte_op(in) ? reg(low_byte(r)) : source;
        run_gain += long(encoded_size(in)) - long(encoded_size(shorter));
        if (run_gain > gain) {
          gain = run_gain;
          last = j;
        }
      }
      if (gain > best_gain) {
        best = r;
        best_gain = gain;
        best_last = last;
      }
    }
    if (best == Reg::none) {
      out.push_back(first);
      continue;
    }
    out.push_back(make(Op::mov, reg(byte ? low_byte(best) : best), imm(value)));
    for (size_t j = i; j <= best_last; ++j) {
      Inst in = code[j];
      if (same_constant(in)) in.b = reg(byte_op(in) ? low_byte(best) : best);
      out.push_back(in);
    }
    i = best_last;
  }
  return out;
}

Code exchange_with_accumulator(const Code& code) {
  const std::vector<Places> live = live_after(code, register_access(code), WORD_REGISTERS);
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    const Inst& in = code[i];
    if (in.op == Op::mov && is_value_register(in.a) && is_value_register(in.b) && in.a != in.b &&
        (in.a.is_reg(Reg::ax) || in.b.is_reg(Reg::ax))) {
      const Reg other = in.a.is_reg(Reg::ax) ? in.b.reg : in.a.reg;
      // The register that is only read keeps the other's value: dead after.
      if (!live[i].has(size_t(in.b.reg))) {
        out.push_back(make(Op::xchg, reg(Reg::ax), reg(other)));
        continue;
      }
    }
    out.push_back(in);
  }
  return out;
}

namespace {

Code simplify_jumps_once(const Code& input) {
  // Labels no jump names go first: the conditions around them then meet.
  std::set<std::string> targets;
  for (const Inst& in : input) {
    if ((in.op == Op::jmp || in.op == Op::jcc) && in.a.kind == Arg::Kind::label) targets.insert(in.a.symbol);
  }
  Code code;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i].op == Op::label && i > 0 && targets.count(input[i].a.symbol) == 0) continue;
    code.push_back(input[i]);
  }
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].op == Op::label) at[code[i].a.symbol] = i;
  }
  // Where a jump to `label` ends up: past labels, through other jumps.
  auto final_target = [&](std::string label) {
    for (int hops = 0; hops < 8; ++hops) {
      auto found = at.find(label);
      if (found == at.end()) break;
      size_t k = found->second;
      while (k < code.size() && code[k].op == Op::label) ++k;
      if (k >= code.size() || code[k].op != Op::jmp || code[k].a.kind != Arg::Kind::label) break;
      if (code[k].a.symbol == label) break;
      label = code[k].a.symbol;
    }
    return label;
  };
  // Whether `label` is among the labels right after instruction i.
  auto next_is = [&](size_t i, const std::string& label) {
    for (size_t k = i + 1; k < code.size() && code[k].op == Op::label; ++k) {
      if (code[k].a.symbol == label) return true;
    }
    return false;
  };
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    Inst in = code[i];
    if (in.op == Op::label && i > 0 && targets.count(in.a.symbol) == 0) continue;  // nothing jumps here
    if ((in.op == Op::jmp || in.op == Op::jcc) && in.a.kind == Arg::Kind::label) {
      in.a.symbol = final_target(in.a.symbol);
    }
    if (in.op == Op::jcc && i + 1 < code.size() && code[i + 1].op == Op::jmp &&
        code[i + 1].a.kind == Arg::Kind::label && next_is(i + 1, in.a.symbol)) {
      Inst flipped = jump_if(opposite(in.cond), final_target(code[i + 1].a.symbol));
      out.push_back(flipped);
      ++i;
      continue;
    }
    if ((in.op == Op::jmp || in.op == Op::jcc) && in.a.kind == Arg::Kind::label && next_is(i, in.a.symbol)) continue;
    out.push_back(in);
    if (in.op == Op::jmp) {
      while (i + 1 < code.size() && code[i + 1].op != Op::label) ++i;  // unreachable
    }
  }
  return out;
}

}  // namespace

Code merge_stack_releases(const Code& input) {
  Code code = input;
  auto releases = [](const Inst& in) {
    return in.op == Op::add && in.a.is_reg(Reg::sp) && in.b.is_imm() && in.b.symbol.empty();
  };
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    if (!releases(code[i])) {
      out.push_back(code[i]);
      continue;
    }
    // The next release, or the epilogue, with nothing between that needs SP
    // where it is.
    size_t j = i + 1;
    for (; j < code.size(); ++j) {
      const Inst& in = code[j];
      if (releases(in) || (in.op == Op::mov && in.a.is_reg(Reg::sp) && in.b.is_reg(Reg::bp))) break;
      const bool plain = in.op != Op::label && in.op != Op::jmp && in.op != Op::jcc && in.op != Op::ret &&
                         !mentions(in, Reg::sp);
      if (!plain) {
        j = code.size();
        break;
      }
    }
    if (j == code.size()) {
      out.push_back(code[i]);
      continue;
    }
    if (releases(code[j])) code[j].b.value += code[i].b.value;
  }
  return out;
}

Code simplify_jumps(const Code& code) {
  Code current = code;
  for (int round = 0; round < 8; ++round) {
    Code next = simplify_jumps_once(current);
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace ir86

namespace ir86 {

Code drop_idle_stack_restores(const Code& code) {
  size_t start = 0;
  while (start < code.size() && !(code[start].op == Op::mov && code[start].a.is_reg(Reg::bp) &&
                                  code[start].b.is_reg(Reg::sp))) {
    ++start;
  }
  if (start == code.size()) return code;
  // How many bytes SP is below BP before each instruction: -1 not reached.
  constexpr long UNREACHED = -1;
  constexpr long BP_RESTORED = 1L << 30;  // the caller's BP back: the frame is gone
  std::vector<long> depth(code.size(), UNREACHED);
  const std::vector<std::vector<size_t>> next = successors(code);
  std::vector<size_t> work;
  auto reach = [&](size_t i, long d) {
    if (i >= code.size()) return true;
    if (depth[i] == UNREACHED) {
      depth[i] = d;
      work.push_back(i);
      return true;
    }
    return depth[i] == d;
  };
  reach(start + 1, 0);
  while (!work.empty()) {
    const size_t i = work.back();
    work.pop_back();
    const Inst& in = code[i];
    long d = depth[i];
    if ((in.op == Op::jmp && next[i].empty()) || (in.op == Op::jcc && next[i].size() < 2)) {
      return code;  // a jump this routine's labels do not explain
    }
    if (in.op == Op::push) {
      d += 2;
    } else if (in.op == Op::pop && in.a.is_reg(Reg::bp)) {
      d = BP_RESTORED;
    } else if (in.op == Op::pop) {
      d -= 2;
    } else if ((in.op == Op::add || in.op == Op::sub) && in.a.is_reg(Reg::sp) && in.b.is_imm() && in.b.symbol.empty()) {
      d += in.op == Op::sub ? in.b.value : -in.b.value;
    } else if (in.op == Op::mov && in.a.is_reg(Reg::sp) && in.b.is_reg(Reg::bp)) {
      d = 0;
    } else if (in.op == Op::call) {
      d -= in.removes;  // a routine that takes its arguments off itself
    } else if (in.op != Op::call && in.op != Op::ret &&
               ((register_use(in).written & (bit(Reg::sp) | bit(Reg::bp))) != 0)) {
      return code;  // SP or BP set some other way: nothing is known
    }
    if (d < 0) return code;
    for (size_t s : next[i]) {
      if (!reach(s, d)) return code;  // paths that meet with SP at different places
    }
  }
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    const Inst& in = code[i];
    if (in.op == Op::mov && in.a.is_reg(Reg::sp) && in.b.is_reg(Reg::bp) && depth[i] == 0) continue;
    out.push_back(in);
  }
  return out;
}

}  // namespace ir86
