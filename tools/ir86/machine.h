// 8086 machine instructions as data: what the code generator makes, what the
// peepholes and the register allocator rewrite, and what is printed once, as
// NASM source, at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ir86 {

enum class Op : uint8_t {
  label,  // a: the label
  mov, push, pop, xchg, lea,
  add, adc, sub, sbb, and_, or_, xor_, cmp, test,
  neg, not_, inc, dec, shl, shr, sar, rcl, rcr,
  mul, div, cbw, cwd,
  call, ret, jmp, jcc,
  rep_movsb, rep_stosb, std, cld,
};

// Jump conditions; each has its opposite next to it.
enum class Cond : uint8_t { e, ne, b, ae, be, a, l, ge, le, g, s, ns, c, nc };

Cond opposite(Cond c);

// Word registers in their order of the 8086's encoding, then the byte halves.
enum class Reg : uint8_t { ax, cx, dx, bx, sp, bp, si, di, al, cl, dl, bl, ah, ch, dh, bh, none };

constexpr unsigned WORD_REGISTERS = 8;
// The word register a byte register is part of (a word register: itself).
Reg word_of(Reg r);
// The low byte of AX, CX, DX or BX.
Reg low_byte(Reg r);
bool is_byte(Reg r);
bool is_high_byte(Reg r);

struct Arg {  // one operand of a machine instruction
  enum class Kind : uint8_t { none, reg, imm, mem, label };
  Kind kind = Kind::none;
  Reg reg = Reg::none;   // reg; mem: the base (BP, BX, SI, DI) or none
  uint8_t size = 0;      // mem: 1 or 2 bytes
  int32_t value = 0;     // imm: the number (plus the symbol's address); mem: the displacement
  std::string symbol;    // imm or mem: a symbol the number is relative to; label: its name

  bool operator==(const Arg& o) const {
    return kind == o.kind && reg == o.reg && size == o.size && value == o.value && symbol == o.symbol;
  }
  bool operator!=(const Arg& o) const { return !(*this == o); }
  bool is_reg() const { return kind == Kind::reg; }
  bool is_reg(Reg r) const { return kind == Kind::reg && reg == r; }
  bool is_mem() const { return kind == Kind::mem; }
  bool is_imm() const { return kind == Kind::imm; }
  bool is_none() const { return kind == Kind::none; }
};

Arg reg(Reg r);
Arg imm(int64_t value);
Arg imm_symbol(const std::string& symbol, int32_t offset);
// Memory at base + displacement (base none: an absolute address).
Arg mem(uint8_t size, Reg base, int32_t displacement);
Arg mem_symbol(uint8_t size, const std::string& symbol, int32_t offset);
Arg label_operand(const std::string& name);

struct Inst {
  Op op = Op::label;
  Cond cond = Cond::e;  // jcc
  Arg a;            // the destination (or the only operand)
  Arg b;            // the source
  // CALL: the word registers the routine takes its operands in; RET: those
  // that hold the result (bit i: Reg(i)).
  uint32_t passes = 0;
  // CALL: the bytes of arguments the routine takes off the stack itself as
  // it returns (its RET N); 0 when the caller removes them.
  uint16_t removes = 0;

  bool operator==(const Inst& o) const {
    return op == o.op && (op != Op::jcc || cond == o.cond) && a == o.a && b == o.b && passes == o.passes &&
           removes == o.removes;
  }
};

using Code = std::vector<Inst>;

Inst make(Op op, Arg a = {}, Arg b = {});
Inst jump_if(Cond c, const std::string& label);
Inst label_at(const std::string& name);
// A CALL of a routine, or a RET, that passes values in the registers `passes`.
Inst call_passing(const std::string& routine, uint32_t passes);
Inst ret_passing(uint32_t passes);

// The word registers an instruction reads and writes, as bit masks (bit i:
// Reg(i)), counting what it does without naming it (MUL's DX:AX, a CALL's
// scratch registers and what it passes, REP MOVSB's CX, SI and DI). A write of one byte of a
// register reads the other byte: it counts as both.
struct RegisterUse {
  uint32_t read = 0;
  uint32_t written = 0;
};
RegisterUse register_use(const Inst& in);
constexpr uint32_t bit(Reg r) { return 1u << unsigned(r); }

// Whether the instruction writes its first operand (else only reads it).
bool writes_first(Op op);
// Whether the instruction reads its first operand before writing it.
bool reads_first(const Inst& in);
// The index of each label's instruction, and the places control reaches
// from instruction i (the next one, a jump's target; none after RET).
std::vector<std::vector<size_t>> successors(const Code& code);

// About how many bytes the 8086 encoding of an instruction takes (a jump
// counted short): for choosing between ways of making the same code.
unsigned encoded_size(const Inst& in);

// NASM source: labels at the left margin, instructions indented.
std::string print(const Code& code);
std::string print(const Inst& in);

}  // namespace ir86
