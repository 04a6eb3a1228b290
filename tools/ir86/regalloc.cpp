// Register allocation, after the code generator and its peepholes.
//
// The design. The code generator keeps each IR value in a word slot off BP
// and works on it in AX, DX, CX and BX; reg2mem's allocas, the only values
// that cross blocks, are slots too. This pass takes every slot word whose
// address is never taken as a variable of its own and colours the
// interference graph of those variables and the eight word registers (the
// registers coloured already), in Chaitin's way: two places interfere when
// one is written while the other holds a value some later instruction reads,
// unless the write is a MOV from the other, which leaves both holding the
// same value (so does a MOV from the register the instruction before loaded
// from the other: the code generator copies memory through AX). Each slot then takes a register that nothing it interferes
// with holds, preferring one it is moved to or from, so that the move
// becomes MOV R, R and goes: a value made in AX and used at once from AX
// never reaches memory. Slots live across blocks are handled as the others
// are, since the liveness follows the jumps.
//
// Why here and not in the code generator, and why reg2mem stays: the 8086's
// fixed uses of registers (CL for shift counts, DX:AX for MUL and DIV, the
// helpers' DX:AX and CX:BX, CX, SI and DI for string moves, what a CALL
// destroys) are then plain facts of the code, which the interference sees
// as they are, and the way out of SSA is reg2mem's, which the translated
// programs already trust. A slot that no register can take stays in memory,
// where the slots share words by the same interference (stack slots
// coloured as registers are), so that copies between them mostly go too.
//
// A word the code generator uses in one block only holds a different value
// in each block: each block's use is a variable of its own, or the values of
// all blocks would meet in one node and interfere with everything any of
// them meets.
#include "regalloc.h"

#include <algorithm>
#include <array>
#include <map>

#include "liveness.h"

namespace ir86 {

namespace {

constexpr size_t REGISTERS = WORD_REGISTERS;
// The orders of choice when no move prefers a register.
const Reg CALLEE_SAVED_FIRST[] = {Reg::si, Reg::di, Reg::bx, Reg::cx, Reg::dx, Reg::ax};
const Reg SCRATCH_FIRST[] = {Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::ax};

bool is_bp_memory(const Arg& a) { return a.is_mem() && a.reg == Reg::bp && a.symbol.empty(); }

// The slot words that may take a register, each a node of its own: a word
// used within one block only is a node in each block (the code generator
// gives the values of different blocks the same words).
struct Slots {
  std::vector<int32_t> offset;  // of each node
  std::vector<bool> byte_access;
  std::vector<int> mentions;
  std::vector<std::array<long, 2>> at;  // each instruction's first and second operand: its node, or -1

  // The place (REGISTERS + node) operand `which` of instruction i names, or -1.
  long place(size_t i, int which) const {
    long n = at[i][size_t(which)];
    return n < 0 ? -1 : long(REGISTERS) + n;
  }
};

long register_place(const Arg& a) {
  if (!a.is_reg() || a.reg == Reg::none) return -1;
  return long(word_of(a.reg));
}

// The two places a MOV copies between, when it copies a whole value.
bool copy_places(const Code& code, size_t i, const Slots& slots, long& to, long& from) {
  const Inst& in = code[i];
  if (in.op != Op::mov) return false;
  to = in.a.is_reg() ? register_place(in.a) : slots.place(i, 0);
  from = in.b.is_reg() ? register_place(in.b) : slots.place(i, 1);
  if (to < 0 || from < 0) return false;
  auto width = [](const Arg& a) { return a.is_reg() ? (is_byte(a.reg) ? 1 : 2) : a.size; };
  if (width(in.a) != width(in.b)) return false;
  // A high byte is not the low byte of its register.
  return !(in.a.is_reg() && is_high_byte(in.a.reg)) && !(in.b.is_reg() && is_high_byte(in.b.reg));
}

Slots find_slots(const Code& code, const std::set<int32_t>& candidates, const std::set<int32_t>& block_local) {
  // Any access that shares a byte with a slot word other than the word
  // itself or its low byte, and any address of one, keeps it in memory.
  std::set<int32_t> kept;
  for (const Inst& in : code) {
    for (const Arg* o : {&in.a, &in.b}) {
      if (!is_bp_memory(*o) || (candidates.count(o->value) != 0 && in.op != Op::lea)) continue;
      const int32_t size = in.op == Op::lea ? 1 : o->size;
      for (auto it = candidates.lower_bound(o->value - 1); it != candidates.end() && *it < o->value + size; ++it) {
        kept.insert(*it);
      }
    }
  }
  Slots slots;
  std::map<std::pair<int32_t, long>, size_t> node;
  long block = 0;
  for (const Inst& in : code) {
    if (in.op == Op::label && in.a.symbol.rfind(".@", 0) != 0) ++block;
    std::array<long, 2> at = {-1, -1};
    int which = 0;
    for (const Arg* o : {&in.a, &in.b}) {
      const int k = which++;
      if (!is_bp_memory(*o) || in.op == Op::lea || candidates.count(o->value) == 0 || kept.count(o->value) != 0) {
        continue;
      }
      auto key = std::make_pair(o->value, block_local.count(o->value) != 0 ? block : -1L);
      auto found = node.find(key);
      if (found == node.end()) {
        found = node.emplace(key, slots.offset.size()).first;
        slots.offset.push_back(o->value);
        slots.byte_access.push_back(false);
        slots.mentions.push_back(0);
      }
      at[size_t(k)] = long(found->second);
      ++slots.mentions[found->second];
      if (o->size == 1) slots.byte_access[found->second] = true;
    }
    slots.at.push_back(at);
  }
  return slots;
}

std::vector<Access> accesses(const Code& code, const Slots& slots, size_t places) {
  std::vector<Access> all;
  all.reserve(code.size());
  for (size_t i = 0; i < code.size(); ++i) {
    const Inst& in = code[i];
    Access a{Places(places), Places(places)};
    RegisterUse u = register_use(in);
    for (size_t r = 0; r < REGISTERS; ++r) {
      if ((u.read >> r & 1) != 0) a.read.add(r);
      if ((u.written >> r & 1) != 0) a.written.add(r);
    }
    long first = slots.place(i, 0);
    if (first >= 0) {
      // A byte written into a slot is its whole value: a byte's high half
      // is undefined.
      if (writes_first(in.op)) a.written.add(size_t(first));
      if (reads_first(in) || !writes_first(in.op)) a.read.add(size_t(first));
    }
    long second = slots.place(i, 1);
    if (second >= 0) {
      a.read.add(size_t(second));
      if (in.op == Op::xchg) a.written.add(size_t(second));
    }
    all.push_back(std::move(a));
  }
  return all;
}

}  // namespace

Code allocate_registers(const Code& code, const std::set<int32_t>& candidates, const std::set<int32_t>& block_local,
                        std::vector<int32_t>& spilled, const AllocationWay& way, std::vector<size_t>* in_memory) {
  Slots slots = find_slots(code, candidates, block_local);
  const size_t count = slots.offset.size();
  spilled.clear();
  if (in_memory != nullptr) in_memory->clear();
  if (count == 0) return code;
  const size_t places = REGISTERS + count;
  const std::vector<Access> access = accesses(code, slots, places);
  const std::vector<Places> live = live_after(code, access, places);

  std::vector<Places> interferes(places, Places(places));
  std::vector<std::pair<long, long>> copies;
  for (size_t i = 0; i < code.size(); ++i) {
    long to = -1;
    long from = -1;
    const bool copy = copy_places(code, i, slots, to, from);
    if (copy) copies.push_back({to, from});
    // A store of a register loaded from another place just before copies
    // that place too: `mov ax, S; mov D, ax` leaves D holding what S holds.
    long through = -1;
    long loaded = -1;
    if (copy && from < long(REGISTERS) && i > 0 && copy_places(code, i - 1, slots, loaded, through) &&
        loaded == from && code[i - 1].a.reg == code[i].b.reg && through != to) {
      copies.push_back({to, through});
    } else {
      through = -1;
    }
    for (size_t d = 0; d < places; ++d) {
      if (!access[i].written.has(d)) continue;
      for (size_t k = 0; k < live[i].words.size(); ++k) {
        for (uint64_t w = live[i].words[k]; w != 0; w &= w - 1) {
          size_t l = k * 64 + size_t(__builtin_ctzll(w));
          if (l == d || (copy && long(d) == to && (long(l) == from || long(l) == through))) continue;
          interferes[d].add(l);
          interferes[l].add(d);
        }
      }
    }
  }

  // The slots that save the most bytes for each instruction they hold a
  // register come first: a move between a slot and a register may go
  // (three bytes, four past 128 bytes off BP), any other mention shrinks
  // by a byte (or two).
  std::vector<uint64_t> saving(count, 0);
  std::vector<uint64_t> held(count, 1);
  for (size_t i = 0; i < code.size(); ++i) {
    for (int which = 0; which < 2; ++which) {
      const Arg* o = which == 0 ? &code[i].a : &code[i].b;
      long p = slots.place(i, which);
      if (p < 0) continue;
      const uint64_t far = o->value < -128 ? 1 : 0;
      long to = -1;
      long from = -1;
      const bool copy = copy_places(code, i, slots, to, from) && (to < long(REGISTERS) || from < long(REGISTERS));
      saving[size_t(p) - REGISTERS] += (copy ? 3 : 1) + far;
    }
    for (size_t s = 0; s < count; ++s) {
      if (live[i].has(REGISTERS + s)) ++held[s];
    }
  }
  std::vector<size_t> order;
  for (size_t s = 0; s < count; ++s) order.push_back(s);
  if (way.per_interference) {
    std::vector<uint64_t> degree(count, 1);
    for (size_t s = 0; s < count; ++s) {
      for (size_t other = 0; other < places; ++other) {
        if (interferes[REGISTERS + s].has(other)) ++degree[s];
      }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return saving[x] * degree[y] > saving[y] * degree[x]; });
  } else if (way.per_instruction_held) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return saving[x] * held[y] > saving[y] * held[x]; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return saving[x] > saving[y]; });
  }
  // The variables asked for first, in that order, ahead of the others.
  std::vector<size_t> asked;
  std::vector<bool> is_asked(count, false);
  for (size_t s : way.first) {
    if (s < count && !is_asked[s]) {
      asked.push_back(s);
      is_asked[s] = true;
    }
  }
  for (size_t s : order) {
    if (!is_asked[s]) asked.push_back(s);
  }
  order = std::move(asked);
  std::vector<Reg> assigned(count, Reg::none);
  for (size_t s : order) {
    const size_t p = REGISTERS + s;
    uint32_t forbidden = bit(Reg::sp) | bit(Reg::bp);
    if (slots.byte_access[s]) forbidden |= bit(Reg::si) | bit(Reg::di);  // no byte halves
    for (size_t r = 0; r < REGISTERS; ++r) {
      if (interferes[p].has(r)) forbidden |= 1u << r;
    }
    for (size_t o = 0; o < count; ++o) {
      if (assigned[o] != Reg::none && interferes[p].has(REGISTERS + o)) forbidden |= bit(assigned[o]);
    }
    int weight[REGISTERS] = {};
    for (const auto& [to, from] : copies) {
      long other = to == long(p) ? from : from == long(p) ? to : -1;
      if (other < 0) continue;
      if (other < long(REGISTERS)) {
        ++weight[other];
      } else if (assigned[size_t(other) - REGISTERS] != Reg::none) {
        ++weight[unsigned(assigned[size_t(other) - REGISTERS])];
      }
    }
    Reg best = Reg::none;
    for (Reg r : way.scratch_first ? SCRATCH_FIRST : CALLEE_SAVED_FIRST) {
      if ((forbidden & bit(r)) != 0) continue;
      if (best == Reg::none || weight[unsigned(r)] > weight[unsigned(best)]) best = r;
    }
    assigned[s] = best;
    if (best == Reg::none && in_memory != nullptr) in_memory->push_back(s);
  }

  // The slots left in memory share words where they never hold values at
  // the same time, a slot copied to another (through a register) first with
  // that one, so that the copy stores what is there already. The words are
  // new ones below the frame, which the prologue makes room for.
  size_t prologue = 0;
  while (prologue < code.size() && !(code[prologue].op == Op::sub && code[prologue].a.is_reg(Reg::sp) &&
                                     code[prologue].b.is_imm())) {
    ++prologue;
  }
  std::vector<long> word(count, -1);
  size_t words = 0;
  if (prologue < code.size()) {
    std::vector<std::vector<size_t>> partners(count);
    for (size_t i = 0; i + 1 < code.size(); ++i) {
      long from = slots.place(i, 1);
      long to = slots.place(i + 1, 0);
      if (code[i].op == Op::mov && code[i + 1].op == Op::mov && code[i].a.is_reg() && code[i + 1].b == code[i].a &&
          from >= 0 && to >= 0) {
        partners[size_t(from) - REGISTERS].push_back(size_t(to) - REGISTERS);
        partners[size_t(to) - REGISTERS].push_back(size_t(from) - REGISTERS);
      }
    }
    std::vector<std::vector<size_t>> sharing;
    auto fits = [&](size_t s, size_t w) {
      for (size_t o : sharing[w]) {
        if (interferes[REGISTERS + s].has(REGISTERS + o)) return false;
      }
      return true;
    };
    for (size_t s : order) {
      if (assigned[s] != Reg::none) continue;
      long chosen = -1;
      for (size_t partner : partners[s]) {
        if (chosen < 0 && word[partner] >= 0 && fits(s, size_t(word[partner]))) chosen = word[partner];
      }
      for (size_t w = 0; chosen < 0 && w < sharing.size(); ++w) {
        if (fits(s, w)) chosen = long(w);
      }
      if (chosen < 0) {
        chosen = long(sharing.size());
        sharing.emplace_back();
      }
      word[s] = chosen;
      sharing[size_t(chosen)].push_back(s);
    }
    words = sharing.size();
  }
  const int32_t below = prologue < code.size() ? -code[prologue].b.value : 0;
  for (size_t w = 0; w < words; ++w) spilled.push_back(below - 2 * int32_t(w + 1));

  Code out;
  out.reserve(code.size());
  uint32_t used = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    Inst in = code[i];
    if (i == prologue && words > 0) in.b.value += int32_t(2 * words);
    for (int which = 0; which < 2; ++which) {
      Arg* o = which == 0 ? &in.a : &in.b;
      long p = slots.place(i, which);
      if (p < 0) continue;
      const size_t n = size_t(p) - REGISTERS;
      if (assigned[n] == Reg::none) {
        if (word[n] >= 0) o->value = below - 2 * int32_t(word[n] + 1);
        continue;
      }
      Reg r = assigned[n];
      used |= bit(r);
      *o = reg(o->size == 1 ? low_byte(r) : r);
    }
    if (in.op == Op::mov && in.a.is_reg() && in.a == in.b) continue;
    out.push_back(in);
  }

  // SI and DI belong to the caller: saved below the return address, which
  // moves the arguments two bytes up for each.
  std::vector<Reg> saved;
  for (Reg r : {Reg::si, Reg::di}) {
    if ((used & bit(r)) != 0) saved.push_back(r);
  }
  if (saved.empty()) return out;
  Code framed;
  size_t start = !out.empty() && out[0].op == Op::label ? 1 : 0;
  for (size_t i = 0; i < start; ++i) framed.push_back(out[i]);
  for (Reg r : saved) framed.push_back(make(Op::push, reg(r)));
  for (size_t i = start; i < out.size(); ++i) {
    Inst in = out[i];
    for (Arg* o : {&in.a, &in.b}) {
      if (is_bp_memory(*o) && o->value >= 4) o->value += int32_t(2 * saved.size());
    }
    if (in.op == Op::ret) {
      for (size_t k = saved.size(); k-- > 0;) framed.push_back(make(Op::pop, reg(saved[k])));
    }
    framed.push_back(in);
  }
  return framed;
}

}  // namespace ir86
