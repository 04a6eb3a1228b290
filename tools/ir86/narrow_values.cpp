#include "narrow_values.h"

#include <algorithm>
#include <set>

#include "frame_plan.h"

namespace ir86 {

namespace {

bool is_wide_integer(const TypeRef& t) {
  return t && t->kind == Type::Kind::integer && (t->bits == 32 || t->bits == 64);
}

// The allocas no pointer reaches that hold an i32 or i64: what they hold is
// only ever what was stored.
std::set<std::string> value_slots(const Function& f) {
  const std::set<std::string> variables = variable_allocas(f);
  std::set<std::string> slots;
  for (const Block& b : f.blocks) {
    for (const Instruction& in : b.instructions) {
      if (in.opcode == Opcode::alloca && is_wide_integer(in.source_type) && variables.count(in.result) != 0) {
        slots.insert(in.result);
      }
    }
  }
  return slots;
}

}  // namespace

unsigned significant_words(const Operand& o, const std::map<std::string, unsigned>& narrow) {
  const unsigned words = o.type ? words_of(*o.type) : 1;
  switch (o.kind) {
    case Operand::Kind::constant: {
      const unsigned width = width_of(*o.type);
      const uint64_t bits = width >= 64 ? o.value : o.value & ((uint64_t(1) << width) - 1);
      unsigned n = 1;
      for (unsigned i = 1; i < 4; ++i) {
        if ((bits >> (16 * i)) != 0) n = i + 1;
      }
      return std::min(n, words);
    }
    case Operand::Kind::local: {
      auto found = narrow.find(o.name);
      return found != narrow.end() ? found->second : words;
    }
    case Operand::Kind::undefined:
      return 1;  // any value will do: one with its high words zero
    case Operand::Kind::global_address:
      return 1;
  }
  return words;
}

std::map<std::string, unsigned> narrow_values(const Function& f) {
  const std::set<std::string> slots = value_slots(f);
  // Each slot's words are the most of any value stored to it. From none
  // stored, raised until nothing changes: a loop's value stored back into
  // its own slot is narrow where what it is made of is.
  std::map<std::string, unsigned> slot_words;
  std::map<std::string, unsigned> narrow;
  for (bool changed = true; changed;) {
    changed = false;
    narrow.clear();
    std::map<std::string, unsigned> stored;
    for (const Block& b : f.blocks) {
      for (const Instruction& in : b.instructions) {
        const auto words_of_operand = [&](size_t n) { return significant_words(in.operands[n], narrow); };
        if (in.opcode == Opcode::store && in.operands[1].kind == Operand::Kind::local &&
            slots.count(in.operands[1].name) != 0) {
          unsigned& s = stored[in.operands[1].name];
          s = std::max(s, words_of_operand(0));
          continue;
        }
        if (in.result.empty() || !is_wide_integer(in.type)) continue;
        const unsigned words = words_of(*in.type);
        unsigned n = words;
        switch (in.opcode) {
          case Opcode::zext:
            n = words_of(*in.operands[0].type);
            break;
          case Opcode::trunc:
            n = std::min(words, words_of_operand(0));
            break;
          case Opcode::and_:
            n = std::min(words_of_operand(0), words_of_operand(1));
            break;
          case Opcode::or_:
          case Opcode::xor_:
            n = std::max(words_of_operand(0), words_of_operand(1));
            break;
          case Opcode::udiv:
            n = words_of_operand(0);
            break;
          case Opcode::urem:
            n = std::min(words_of_operand(0), words_of_operand(1));
            break;
          case Opcode::lshr:
            if (in.operands[1].kind == Operand::Kind::constant) {
              const unsigned bits = 16 * words_of_operand(0);
              const unsigned by = unsigned(std::min<uint64_t>(in.operands[1].value, bits));
              n = std::max(1u, (bits - by + 15) / 16);
            }
            break;
          case Opcode::select:
            n = std::max(words_of_operand(1), words_of_operand(2));
            break;
          case Opcode::load:
            if (in.operands[0].kind == Operand::Kind::local && slots.count(in.operands[0].name) != 0) {
              auto s = slot_words.find(in.operands[0].name);
              n = s == slot_words.end() ? 1 : s->second;
            }
            break;
          default:
            break;
        }
        if (n < words) narrow[in.result] = n;
      }
    }
    for (const auto& [slot, words] : stored) {
      unsigned& s = slot_words[slot];
      if (words > s) {
        s = words;
        changed = true;
      }
    }
  }
  return narrow;
}

}  // namespace ir86
