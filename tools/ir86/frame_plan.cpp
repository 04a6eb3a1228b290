// The frame plan (see frame_plan.h).
#include "frame_plan.h"

#include <algorithm>

namespace ir86 {

unsigned width_of(const Type& t) {
  if (t.kind == Type::Kind::integer) return t.bits;
  return words_of(t) * 16;
}

Val frame_value(const Operand& o, const std::map<std::string, Val>& homes,
                const std::function<void(const std::string&)>& refuse) {
  Val v;
  switch (o.kind) {
    case Operand::Kind::constant:
      v.kind = Val::Kind::constant;
      v.bits = o.value;
      return v;
    case Operand::Kind::global_address:
      v.kind = Val::Kind::global_address;
      v.symbol = nasm_name(o.name);
      v.offset = o.offset;
      return v;
    case Operand::Kind::undefined:
      return v;
    case Operand::Kind::local: {
      auto found = homes.find(o.name);
      if (found == homes.end()) refuse("value %" + o.name + " used before it is defined");
      return found->second;
    }
  }
  return v;
}

bool is_alias_cast(const Instruction& in) {
  const Opcode o = in.opcode;
  if (o == Opcode::bitcast || o == Opcode::freeze) return true;
  if (o == Opcode::trunc) return width_of(*in.type) >= 8;
  if (o == Opcode::ptrtoint) return width_of(*in.type) <= 16;
  return false;
}

bool has_side_effects(const Instruction& in) {
  const Opcode o = in.opcode;
  return o == Opcode::store || o == Opcode::call || o == Opcode::br || o == Opcode::ret || o == Opcode::unreachable ||
         o == Opcode::va_arg || (o == Opcode::load && in.is_volatile);
}

namespace {

bool same_value(const Val& x, const Val& y) {
  return x.kind == y.kind && x.bits == y.bits && x.offset == y.offset && x.symbol == y.symbol;
}

// The plan, with the loads of `fixed` (allocas and what they hold) as
// views of what they hold.
FramePlan plan_with(const Function& f, const std::map<std::string, Val>& fixed) {
  FramePlan plan;
  plan.fixed_allocas = fixed;
  const Instruction* planning = nullptr;
  auto refuse = [&](const std::string& what) {
    throw Refusal("line " + std::to_string(planning->line) + ": " + what + ": " + planning->text);
  };
  auto value_of = [&](const Operand& o) { return frame_value(o, plan.homes, refuse); };
  // A refusal raised below the instruction (a type's size, a field) names
  // the instruction and its line too.
  try {
    for (const Block& b : f.blocks) {
      for (const Instruction& in : b.instructions) {
        for (const Operand& o : in.operands) {
          if (o.kind == Operand::Kind::local) ++plan.uses[o.name];
        }
      }
    }
    // After reg2mem a value is mostly used in its own block only: such values
    // share their slots with those of other blocks.
    std::map<std::string, size_t> defined_in;
    std::set<std::string> crosses_blocks;
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
      for (const Instruction& in : f.blocks[bi].instructions) {
        if (!in.result.empty()) defined_in[in.result] = bi;
      }
    }
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
      for (const Instruction& in : f.blocks[bi].instructions) {
        for (const Operand& o : in.operands) {
          if (o.kind == Operand::Kind::local && defined_in.count(o.name) != 0 && defined_in[o.name] != bi) {
            crosses_blocks.insert(o.name);
          }
        }
      }
    }
    const std::set<std::string> variables = variable_allocas(f);
    constexpr int32_t TEMPORARY = 1 << 20;  // offsets of block slots until they are placed
    std::vector<std::vector<uint32_t>> temporaries(f.blocks.size());
    std::vector<std::pair<size_t, size_t>> temporary_at;  // block, index

    int32_t at = 4;
    for (const Parameter& p : f.parameters) {
      Val v;
      v.kind = p.byval ? Val::Kind::frame_address : Val::Kind::memory;
      v.offset = at;
      plan.homes[p.name] = v;
      at += p.byval ? int32_t((size_of(*p.byval) + 1) / 2 * 2) : int32_t(words_of(*p.type)) * 2;
    }
    plan.fixed_argument_bytes = at - 4;

    auto allocate = [&](uint32_t bytes, bool pointed) {
      plan.frame += int32_t((bytes + 1) / 2 * 2) + (pointed ? 2 : 0);
      plan.objects.push_back({-plan.frame, int32_t((bytes + 1) / 2 * 2), pointed});
      return -plan.frame;
    };
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
      const std::vector<Instruction>& block = f.blocks[bi].instructions;
      for (size_t ii = 0; ii < block.size(); ++ii) {
        const Instruction& in = block[ii];
        planning = &in;
        if (in.result.empty()) continue;
        if (in.opcode == Opcode::alloca) {
          Val v;
          v.kind = Val::Kind::frame_address;
          v.offset = allocate(size_of(*in.source_type), true);
          plan.homes[in.result] = v;
          if (variables.count(in.result) != 0) {
            for (uint32_t w = 0; w < size_of(*in.source_type); w += 2) plan.private_words.insert(v.offset + int32_t(w));
          }
          continue;
        }
        if (plan.uses[in.result] == 0 && !has_side_effects(in)) continue;
        bool aliased = false;
        if (in.opcode == Opcode::load && !in.is_volatile && in.operands[0].kind == Operand::Kind::local &&
            fixed.count(in.operands[0].name) != 0) {
          plan.homes[in.result] = fixed.at(in.operands[0].name);
          aliased = true;
        } else if (in.opcode == Opcode::load && !in.is_volatile && crosses_blocks.count(in.result) == 0) {
          // A load from a fixed place whose uses all come before anything
          // could write there: the uses read that place themselves.
          Val p = in.operands[0].kind == Operand::Kind::local && plan.homes.count(in.operands[0].name) == 0
                      ? Val{}
                      : value_of(in.operands[0]);
          if (p.kind == Val::Kind::frame_address || p.kind == Val::Kind::global_address) {
            // The uses of the load's views (a trunc, a bitcast) read that
            // place too, so they count as its uses.
            std::set<std::string> readers = {in.result};
            size_t last_use = ii;
            bool crosses = false;
            for (size_t k = ii + 1; k < block.size(); ++k) {
              for (const Operand& o : block[k].operands) {
                if (o.kind == Operand::Kind::local && readers.count(o.name) != 0) last_use = k;
              }
              const Instruction& user = block[k];
              if (!user.result.empty() && is_alias_cast(user) && user.operands[0].kind == Operand::Kind::local &&
                  readers.count(user.operands[0].name) != 0) {
                readers.insert(user.result);
                crosses = crosses || crosses_blocks.count(user.result) != 0;
              }
            }
            bool written = crosses;
            for (size_t k = ii + 1; k < last_use; ++k) written = written || has_side_effects(block[k]);
            if (!written) {
              Val v;
              v.kind = Val::Kind::memory;
              v.offset = p.offset;
              v.place = true;
              if (p.kind == Val::Kind::global_address) v.symbol = p.symbol;
              plan.homes[in.result] = v;
              aliased = true;
            }
          }
        }
        if (aliased) {
        } else if (is_alias_cast(in)) {
          const Operand& src = in.operands[0];
          if (src.kind != Operand::Kind::local || plan.homes.count(src.name) != 0) {
            Val v = value_of(src);
            if (in.opcode == Opcode::freeze && v.kind == Val::Kind::undefined) v = Val{Val::Kind::constant, 0, 0, {}};
            plan.homes[in.result] = v;
            aliased = true;
          }
        } else if (in.opcode == Opcode::getelementptr) {
          Val base = in.operands[0].kind == Operand::Kind::local && plan.homes.count(in.operands[0].name) == 0
                         ? Val{}
                         : value_of(in.operands[0]);
          bool constant_indices = true;
          for (size_t i = 1; i < in.operands.size(); ++i) {
            constant_indices = constant_indices && in.operands[i].kind == Operand::Kind::constant;
          }
          if (constant_indices &&
              (base.kind == Val::Kind::frame_address || base.kind == Val::Kind::global_address)) {
            // Only the offset is needed: the same walk as the code would make.
            int32_t offset = 0;
            TypeRef current = in.source_type;
            for (size_t i = 1; i < in.operands.size(); ++i) {
              int64_t n = int64_t(in.operands[i].value);
              unsigned w = width_of(*in.operands[i].type);
              if (w < 64) n = (n << (64 - w)) >> (64 - w);  // indices are signed
              if (i == 1) {
                offset += int32_t(n * int64_t(size_of(*current)));
              } else if (current->kind == Type::Kind::structure) {
                offset += int32_t(field_offset(*current, uint64_t(n)));
                current = current->fields.at(size_t(n));
              } else if (current->kind == Type::Kind::array) {
                current = current->element;
                offset += int32_t(n * int64_t(size_of(*current)));
              } else {
                refuse("getelementptr into a scalar");
              }
            }
            base.offset += offset;
            plan.homes[in.result] = base;
            aliased = true;
          }
        }
        if (aliased) {
          plan.views.insert(in.result);
          continue;
        }
        plan.value_types[in.result] = in.type;
        if (in.type->kind == Type::Kind::void_) continue;
        Val v;
        v.kind = Val::Kind::memory;
        uint32_t bytes = words_of(*in.type) * 2;
        if (crosses_blocks.count(in.result) != 0) {
          v.offset = allocate(bytes, false);
          for (uint32_t w = 0; w < bytes; w += 2) plan.private_words.insert(v.offset + int32_t(w));
        } else {
          v.offset = TEMPORARY + int32_t(temporary_at.size());
          temporary_at.push_back({bi, temporaries[bi].size()});
          temporaries[bi].push_back(bytes);
        }
        plan.homes[in.result] = v;
      }
    }
    // The block slots below the others, each block's from the same place.
    const int32_t base = plan.frame;
    std::vector<std::vector<int32_t>> offsets(f.blocks.size());
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
      int32_t top = base;
      for (uint32_t bytes : temporaries[bi]) {
        top += int32_t(bytes);
        offsets[bi].push_back(-top);
      }
      plan.frame = std::max(plan.frame, top);
      for (size_t index = 0; index < temporaries[bi].size(); ++index) {
        for (uint32_t w = 0; w < temporaries[bi][index]; w += 2) {
          plan.block_words.insert(offsets[bi][index] + int32_t(w));
        }
      }
    }
    for (int32_t w = base; w < plan.frame; w += 2) plan.objects.push_back({-w - 2, 2});
    for (auto& [name, v] : plan.homes) {
      if (v.kind == Val::Kind::memory && v.offset >= TEMPORARY) {
        auto [bi, index] = temporary_at[size_t(v.offset - TEMPORARY)];
        int32_t offset = offsets[bi][index];
        v.offset = offset;
      }
    }
    // The allocas no pointer reaches whose every store stores one frame
    // address, one global's address or one constant (reg2mem's home of such
    // a value used in other blocks): what they hold is known.
    // A volatile access keeps the alloca in memory, as it is.
    std::map<std::string, std::vector<Val>> stored;
    std::set<std::string> volatile_access;
    for (const Block& b : f.blocks) {
      for (const Instruction& in : b.instructions) {
        if (in.is_volatile && (in.opcode == Opcode::load || in.opcode == Opcode::store)) {
          const Operand& place = in.operands[in.opcode == Opcode::load ? 0 : 1];
          if (place.kind == Operand::Kind::local) volatile_access.insert(place.name);
        }
        if (in.opcode != Opcode::store || in.operands[1].kind != Operand::Kind::local) continue;
        const std::string& to = in.operands[1].name;
        if (variables.count(to) == 0) continue;
        const Operand& value = in.operands[0];
        Val v = value.kind == Operand::Kind::local && plan.homes.count(value.name) == 0 ? Val{} : value_of(value);
        stored[to].push_back(v);
      }
    }
    for (const auto& [name, values] : stored) {
      const Val& first = values.front();
      bool known = first.kind == Val::Kind::frame_address || first.kind == Val::Kind::global_address ||
                   first.kind == Val::Kind::constant;
      known = known && volatile_access.count(name) == 0;
      for (const Val& v : values) known = known && same_value(v, first);
      if (known) plan.holding_one_value[name] = first;
    }
  } catch (const Refusal& refusal) {
    const std::string what = refusal.what();
    if (planning == nullptr || what.rfind("line ", 0) == 0) throw;
    refuse(what);
  }
  return plan;
}

}  // namespace

// A load of an alloca that only ever holds one address or constant is that
// value: made again where it is used (a LEA, an immediate, or memory off BP
// or the symbol at once), never kept in a slot or a register across the
// routine. A load that runs before the store reads an undefined value, for
// which the same value serves. The alloca keeps its bytes in the second plan
// (with no code naming them, the frame's layout drops them); should an
// offset change all the same, the first plan stands.
// An alloca that is only loaded from and stored to, whole and as the scalar
// type it was made for, is a variable no pointer reaches.
std::set<std::string> variable_allocas(const Function& f) {
  std::map<std::string, TypeRef> allocas;
  for (const Block& b : f.blocks) {
    for (const Instruction& in : b.instructions) {
      if (in.opcode == Opcode::alloca && in.operands.empty()) allocas[in.result] = in.source_type;
    }
  }
  auto same_scalar = [](const Type& x, const Type& y) {
    if (x.kind == Type::Kind::pointer) return y.kind == Type::Kind::pointer;
    return x.kind == Type::Kind::integer && y.kind == Type::Kind::integer && x.bits == y.bits;
  };
  std::set<std::string> escaping;
  for (const Block& b : f.blocks) {
    for (const Instruction& in : b.instructions) {
      for (size_t k = 0; k < in.operands.size(); ++k) {
        const Operand& o = in.operands[k];
        if (o.kind != Operand::Kind::local) continue;
        auto found = allocas.find(o.name);
        if (found == allocas.end()) continue;
        const bool accessed = ((in.opcode == Opcode::load && k == 0) || (in.opcode == Opcode::store && k == 1)) &&
                              same_scalar(*found->second, *in.type);
        if (!accessed) escaping.insert(o.name);
      }
    }
  }
  std::set<std::string> variables;
  for (const auto& [name, type] : allocas) {
    const bool scalar = type->kind == Type::Kind::integer || type->kind == Type::Kind::pointer;
    if (scalar && escaping.count(name) == 0) variables.insert(name);
  }
  return variables;
}

FramePlan plan_frame(const Function& f) {
  FramePlan first = plan_with(f, {});
  if (first.holding_one_value.empty()) return first;
  FramePlan second = plan_with(f, first.holding_one_value);
  for (const auto& [name, v] : first.holding_one_value) {
    auto found = second.holding_one_value.find(name);
    if (found == second.holding_one_value.end() || !same_value(found->second, v)) return first;
  }
  return second;
}

}  // namespace ir86
