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

// Who calls the functions of the module. `translated`: every function the
// module defines. `only_translated`: those that only translated code calls,
// directly: whose address nothing in the module takes and whose NASM name no
// hand-written file uses (`hand_written`); none when `hand_written` is
// unknown (null), for the hand-written code may then call any.
struct CallersOfModule {
  std::set<std::string> translated;
  std::set<std::string> only_translated;
};
CallersOfModule callers_of_module(const Module& module, const std::set<std::string>* hand_written);

// The functions that remove their fixed arguments themselves (RET N), with
// the bytes each removes: of those only translated code calls, the ones not
// variadic, with arguments, whose calls all push exactly their parameters,
// where that makes the program shorter.
std::map<std::string, int32_t> argument_removal(const Module& module, const CallersOfModule& callers);

// The bytes of arguments a call pushes: each its words, a structure by value
// its bytes in whole words.
int32_t pushed_argument_bytes(const Instruction& call);

}  // namespace ir86
