// The 16-bit data layout of the translated programs: clang's msp430 layout
// (e-p:16:16-i32:16-i64:16-a:8): bytes on any address, everything wider on
// an even one; pointers of 16 bits.
#include <algorithm>

#include "ir.h"

namespace ir86 {

uint32_t align_of(const Type& t) {
  switch (t.kind) {
    case Type::Kind::integer:
      return t.bits <= 8 ? 1 : 2;
    case Type::Kind::array:
      return align_of(*t.element);
    case Type::Kind::structure: {
      uint32_t a = 1;
      if (!t.packed) {
        for (const auto& f : t.fields) a = std::max(a, align_of(*f));
      }
      return a;
    }
    default:
      return 2;
  }
}

uint32_t size_of(const Type& t) {
  switch (t.kind) {
    case Type::Kind::integer:
      return (t.bits + 7) / 8 == 1 ? 1 : ((t.bits + 15) / 16) * 2;
    case Type::Kind::pointer:
      return 2;
    case Type::Kind::float_:
      return 4;
    case Type::Kind::double_:
      return 8;
    case Type::Kind::array:
      return static_cast<uint32_t>(t.count) * size_of(*t.element);
    case Type::Kind::structure: {
      uint32_t end = t.fields.empty() ? 0 : field_offset(t, t.fields.size() - 1) + size_of(*t.fields.back());
      uint32_t a = align_of(t);
      return (end + a - 1) / a * a;
    }
    default:
      throw Refusal("the size of type " + type_text(t));
  }
}

uint32_t field_offset(const Type& t, uint64_t index) {
  uint32_t at = 0;
  for (size_t i = 0; i < t.fields.size(); ++i) {
    uint32_t a = t.packed ? 1 : align_of(*t.fields[i]);
    at = (at + a - 1) / a * a;
    if (i == index) return at;
    at += size_of(*t.fields[i]);
  }
  throw Refusal("field " + std::to_string(index) + " of " + type_text(t));
}

bool is_scalar(const Type& t) {
  return t.kind == Type::Kind::integer || t.kind == Type::Kind::pointer || t.kind == Type::Kind::float_ ||
         t.kind == Type::Kind::double_;
}

unsigned words_of(const Type& t) {
  switch (t.kind) {
    case Type::Kind::integer:
      if (t.bits > 64) throw Refusal("integer wider than 64 bits: i" + std::to_string(t.bits));
      return t.bits <= 16 ? 1 : t.bits <= 32 ? 2 : 4;
    case Type::Kind::pointer:
      return 1;
    case Type::Kind::float_:
      return 2;
    case Type::Kind::double_:
      return 4;
    default:
      throw Refusal("a value of type " + type_text(t) + " in registers");
  }
}

}  // namespace ir86
