// The names of the IR's opcodes and predicates, in the order of their
// enumerations in ir.h.
#include <iterator>

#include "ir.h"

namespace ir86 {

namespace {

const char* const OPCODE_NAME[] = {
    "add",  "sub",    "mul",  "udiv",  "sdiv",     "urem",    "srem",   "and",   "or",
    "xor",  "shl",    "lshr", "ashr",  "icmp",     "select",  "zext",   "sext",  "trunc",
    "bitcast", "ptrtoint", "freeze", "load", "store", "alloca", "getelementptr", "call", "br",
    "ret",  "unreachable", "va_arg",
};
static_assert(std::size(OPCODE_NAME) == size_t(Opcode::va_arg) + 1, "one name for each opcode");

const char* const PREDICATE_NAME[] = {"", "eq", "ne", "ult", "ule", "ugt", "uge", "slt", "sle", "sgt", "sge"};
static_assert(std::size(PREDICATE_NAME) == size_t(Predicate::sge) + 1, "one name for each predicate");

}  // namespace

const char* opcode_name(Opcode o) { return OPCODE_NAME[size_t(o)]; }

const char* predicate_name(Predicate p) { return PREDICATE_NAME[size_t(p)]; }

bool opcode_named(const std::string& name, Opcode& o) {
  for (size_t i = 0; i < std::size(OPCODE_NAME); ++i) {
    if (name == OPCODE_NAME[i]) {
      o = Opcode(i);
      return true;
    }
  }
  return false;
}

bool predicate_named(const std::string& name, Predicate& p) {
  for (size_t i = 1; i < std::size(PREDICATE_NAME); ++i) {
    if (name == PREDICATE_NAME[i]) {
      p = Predicate(i);
      return true;
    }
  }
  return false;
}

}  // namespace ir86
