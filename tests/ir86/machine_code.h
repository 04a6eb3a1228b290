// Machine code for the back end's own tests, written as NASM lines: one
// instruction or label a line (or separated by ';'), as print() writes them.
// A CALL or RET may end in `<ax dx ...>`: the registers it passes values in;
// a number among them, on a CALL, is the bytes of arguments the routine
// takes off the stack itself.
#pragma once

#include <string>

#include "machine.h"

namespace ir86_test {

ir86::Code code(const std::string& text);

// The code as print() writes it, one line each, without the indentation.
std::string text(const ir86::Code& code);

}  // namespace ir86_test
