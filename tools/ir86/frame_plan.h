// The frame plan of one function: where each IR value lives before
// register allocation (a slot off BP, an alloca's bytes, a constant, or
// another value's bits), which slot words one block alone uses and which no
// pointer reaches, and the objects of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "ir.h"

namespace ir86 {

// Where a value's bits are, or what they are.
struct Val {
  enum class Kind { constant, memory, frame_address, global_address, undefined };
  Kind kind = Kind::undefined;
  uint64_t bits = 0;   // constant
  int32_t offset = 0;  // memory: off BP or the symbol; frame_address: BP + offset; global: byte offset
  std::string symbol;  // global_address, or the global whose bytes hold a memory value
  bool place = false;  // memory: the bytes of an alloca or a global, which a pointer may reach
};

struct FramePlan {
  std::map<std::string, Val> homes;
  std::map<std::string, int> uses;
  std::set<std::string> views;  // results that are another value's bits: no code
  std::map<std::string, TypeRef> value_types;
  std::set<int32_t> block_words;    // offsets off BP of the slot words used in one block only
  std::set<int32_t> private_words;  // offsets off BP of the slot words no pointer reaches
  std::vector<FrameObject> objects;
  int32_t frame = 0;
  int32_t fixed_argument_bytes = 0;
  // Allocas no pointer reaches that only ever hold one frame address,
  // global address or constant, and that value: their loads are views of it,
  // their stores have no code.
  std::map<std::string, Val> fixed_allocas;
  std::map<std::string, Val> holding_one_value;  // found by this plan, for the next
};

// Plans the frame. After reg2mem a value is mostly used in its own block
// only: such values share their slots with those of other blocks. A load
// from a fixed place whose uses all come before anything could write there
// takes no slot: its uses read that place themselves.
FramePlan plan_frame(const Function& f);

// The allocas no pointer reaches: each is only loaded from and stored to,
// whole and as the integer or pointer type it was made for.
std::set<std::string> variable_allocas(const Function& f);

// The place or the bits an operand stands for, once its value has a home.
Val frame_value(const Operand& o, const std::map<std::string, Val>& homes,
                const std::function<void(const std::string&)>& refuse);

unsigned width_of(const Type& t);
// Instructions whose result is only another view of their operand's bits.
bool is_alias_cast(const Instruction& in);
bool has_side_effects(const Instruction& in);

}  // namespace ir86
