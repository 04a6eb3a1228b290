// Which routines of the module take their own arguments off the stack.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "ir.h"

namespace ir86 {

// The names (words made of NASM's identifier characters) a hand-written
// assembly file uses, comments included.
std::set<std::string> names_in_assembly(const std::string& text);

// The functions that remove their fixed arguments themselves (RET N), with
// the bytes each removes: those defined in the module, not variadic, with
// arguments, reached only by direct calls that push exactly their
// parameters, whose address nothing in the module takes, and whose NASM
// name no hand-written file uses (`hand_written`). With `hand_written`
// unknown (null) no function does: the hand-written code may call any.
std::map<std::string, int32_t> argument_removal(const Module& module, const std::set<std::string>* hand_written);

// The bytes of arguments a call pushes: each its words, a structure by value
// its bytes in whole words.
int32_t pushed_argument_bytes(const Instruction& call);

}  // namespace ir86
