// A decoder of 8086 instructions for the clock count: what an instruction
// is, how long it is, what its operand addresses and how its control goes,
// from its bytes alone. Only the instruction set of the 8086 and 8088: the
// 80186's additions and the 386's prefixes are refused (kind unknown).
#pragma once

#include <cstddef>
#include <cstdint>

namespace clock88 {

enum class Kind {
  unknown,
  alu,        // ADD OR ADC SBB AND SUB XOR: a result written back
  compare,    // CMP
  test,       // TEST
  mov,
  mov_sreg,   // MOV to or from a segment register
  lea,
  load_far,   // LDS LES
  xchg,
  xchg_acc,   // XCHG AX,reg16 (and NOP)
  inc_dec,    // INC DEC (the one-byte word forms too)
  neg_not,
  mul,        // MUL
  imul,
  div,        // DIV
  idiv,
  shift,      // the eight shifts and rotates
  push,
  pop,
  pushf,
  popf,
  convert,    // CBW
  cwd,
  adjust,     // AAA AAS DAA DAS
  aam,
  aad,
  xlat,
  flags,      // LAHF SAHF CLC STC CMC CLD STD CLI STI
  movs,
  cmps,
  scas,
  lods,
  stos,
  in,
  out,
  jcc,
  jcxz,
  loop,
  loopz,
  loopnz,
  jmp,        // short or near, direct
  jmp_far,
  jmp_indirect,
  jmp_far_indirect,
  call,       // near, direct
  call_far,
  call_indirect,
  call_far_indirect,
  ret,
  ret_far,
  int_n,
  int3,
  into,
  iret,
  hlt,
  wait,
  esc,
};

// Where an instruction's operand is, for the shapes that cost differently.
enum class Operand {
  none,
  reg,        // both operands registers (or a register alone)
  reg_mem,    // the register is the destination, memory the source
  mem_reg,    // memory is the destination
  reg_imm,
  mem_imm,
  acc_imm,    // the short accumulator forms (04, 3C, A8, ...)
  acc_mem,    // MOV AL/AX, [moffs]
  mem_acc,
  sreg,       // a segment register (PUSH/POP ES and the like)
  imm8_port,  // IN/OUT with the port in the instruction
  dx_port,    // IN/OUT with the port in DX
};

struct Instruction {
  Kind kind = Kind::unknown;
  Operand operand = Operand::none;
  uint8_t length = 0;        // bytes, prefixes included
  uint8_t width = 1;         // operand bytes: 1 or 2
  bool memory = false;       // a ModR/M memory operand
  uint8_t ea_clocks = 0;     // its effective-address clocks, override included
  bool rep = false;          // an F2 or F3 prefix on a string instruction
  bool shift_by_cl = false;  // D2, D3
  bool writes_cx = false;    // the instruction changes CX (CL's value is then unknown)
  int16_t sets_cl = -1;       // MOV CL,imm8 and MOV CX,imm16: the new CL
  int32_t target = -1;       // a direct near branch's offset, relative to the segment
  uint16_t immediate = 0;    // RET n's n
};

// Decodes the instruction at `offset` of `code` (whose byte 0 lies at offset
// `origin` of its segment). Kind unknown when it is no 8086 instruction or
// runs past the end of the bytes.
Instruction decode86(const uint8_t* code, size_t size, size_t at, uint16_t origin);

}  // namespace clock88
