// The peepholes over one function's naive 8086 code.
#pragma once

#include <set>
#include <string>

namespace ir86 {

// `text` holds one function, a line each: labels ("name:") and instructions
// indented by four spaces, as the code generator writes them. Every label
// but an internal one (".@N") begins one of the IR's blocks; a slot named in
// `block_slots` (as "[bp-N]") holds a value of one block, read only there.
std::string peephole(const std::string& text, const std::set<std::string>& block_slots);

}  // namespace ir86
