// The peepholes over the code generator's naive code (see peephole.h).
#include "peephole.h"

#include <array>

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

Code mirror_loads(const Code& code, const std::set<int32_t>& block_slots) {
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
        // A write through a pointer reaches any memory but a block slot; a
        // byte store may touch the word slot below it.
        mirrors.forget_if([&](const Arg& m) { return !is_block_slot(m, block_slots); });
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

Code peephole(const Code& code, const std::set<int32_t>& block_slots) {
  return drop_dead_stores(mirror_loads(code, block_slots), block_slots);
}

}  // namespace ir86
