// Which 32- and 64-bit values of a function are known to have their high
// words zero: a product, or a shift, of such a value needs fewer of the
// 8086's 16-bit instructions (one MUL gives the whole product of two 16-bit
// values).
#pragma once

#include <map>
#include <string>

#include "ir.h"

namespace ir86 {

// For each i32 and i64 local of f known to hold fewer significant words than
// its type has: how many of its low words may be non-zero (1 to 3). A value
// a load reads from an alloca counts only where every store to that alloca
// (and nothing else) writes it: the slots that carry a value across blocks.
std::map<std::string, unsigned> narrow_values(const Function& f);

// The words of o that may be non-zero: a constant's, a narrow local's (from
// the map), else all of its type's; at least 1.
unsigned significant_words(const Operand& o, const std::map<std::string, unsigned>& narrow);

}  // namespace ir86
