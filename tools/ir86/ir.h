// The few shapes of LLVM's textual IR that our program produces once it has
// been linked into one module and normalised (no phi, no switch: every value
// that crosses a block lives in an alloca), held as plain data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ir86 {

// A refusal: the translator stops and names what it met, and where.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Type;
using TypeRef = std::shared_ptr<const Type>;

struct Type {
  enum class Kind { void_, integer, float_, double_, pointer, array, structure, function, label };
  Kind kind = Kind::void_;
  unsigned bits = 0;            // integer width
  uint64_t count = 0;           // array length
  TypeRef element;              // pointee, array element or return type
  std::vector<TypeRef> fields;  // structure fields or function parameters
  bool packed = false;
  bool variadic = false;
  std::string name;             // a named structure, resolved at first use
};

// An operand: a local value, an integer constant, the address of a global
// (with a byte offset), or a value the program never defined (undef, poison).
struct Operand {
  enum class Kind { local, constant, global_address, undefined };
  Kind kind = Kind::undefined;
  TypeRef type;
  std::string name;     // local or global name, without its sigil
  uint64_t value = 0;   // constant bits
  int32_t offset = 0;   // bytes past the global's address
};

// The instructions the parser takes, and icmp's predicates.
enum class Opcode : uint8_t {
  add, sub, mul, udiv, sdiv, urem, srem, and_, or_, xor_, shl, lshr, ashr,
  icmp, select, zext, sext, trunc, bitcast, ptrtoint, freeze,
  load, store, alloca, getelementptr, call, br, ret, unreachable, va_arg,
};
enum class Predicate : uint8_t { none, eq, ne, ult, ule, ugt, uge, slt, sle, sgt, sge };

// The IR's own names, for messages; and the opcode a name stands for
// (false when the parser does not take it).
const char* opcode_name(Opcode o);
const char* predicate_name(Predicate p);
bool opcode_named(const std::string& name, Opcode& o);
bool predicate_named(const std::string& name, Predicate& p);

struct Instruction {
  int line = 0;
  std::string text;               // the line as written, for messages
  std::string result;             // the local it defines, or empty
  Opcode opcode = Opcode::unreachable;
  TypeRef type;                   // result type (for store: the stored value's)
  std::vector<Operand> operands;
  Predicate predicate = Predicate::none;  // icmp
  TypeRef source_type;            // getelementptr's source element, alloca's type, va_arg's type
  std::vector<std::string> labels;  // br targets
  // call: the callee is operands[0]; argument attributes, one per argument
  std::vector<std::string> argument_extension;  // "zeroext", "signext" or ""
  std::vector<TypeRef> argument_byval;          // the structure passed by value, or null
  std::string result_extension;                 // call: the result's "zeroext", "signext" or ""
  bool is_volatile = false;
};

struct Block {
  std::string label;
  std::vector<Instruction> instructions;
};

struct Parameter {
  std::string name;
  TypeRef type;
  std::string extension;
  TypeRef byval;  // a structure passed by value: its bytes are the argument
};

struct Function {
  std::string name;
  TypeRef return_type;
  std::string return_extension;
  std::vector<Parameter> parameters;
  bool variadic = false;
  std::vector<Block> blocks;
  int line = 0;
};

// A global's initial bytes: constant data, with 16-bit addresses of other
// globals at some offsets.
struct Relocation {
  uint32_t offset;
  std::string symbol;
  int32_t addend;
};

struct Global {
  std::string name;
  TypeRef type;
  bool constant = false;
  bool zero = false;  // zeroinitializer: storage only
  unsigned align = 1;
  std::vector<uint8_t> bytes;
  std::vector<Relocation> relocations;
};

struct Module {
  std::map<std::string, TypeRef> named_types;
  std::vector<Global> globals;
  std::vector<Function> functions;
};

// Parses the text of one normalised module.
Module parse_module(const std::string& text);

// Sizes and alignments of the 16-bit data layout (e-p:16:16-i32:16-i64:16-a:8).
uint32_t size_of(const Type& type);
uint32_t align_of(const Type& type);
// The byte offset of field `index` of a structure.
uint32_t field_offset(const Type& type, uint64_t index);
// Whole 16-bit words a scalar value takes in a register set or a stack slot.
unsigned words_of(const Type& type);
bool is_scalar(const Type& type);
std::string type_text(const Type& type);

// Writes NASM source for the module. `hand_written`: every name the
// hand-written assembly assembled with it uses, when known; the module's own
// functions that no such file names may then remove their arguments
// themselves (calls.h).
std::string translate(const Module& module, const std::set<std::string>* hand_written = nullptr);

// The rule by which an IR name becomes a NASM name: ASCII letters and `_`,
// and digits after the first character, stay; every other byte becomes `?`
// and its two upper-case hexadecimal digits.
std::string nasm_name(const std::string& name);

}  // namespace ir86
