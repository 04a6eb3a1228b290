#include "clocks88.h"

namespace clock88 {

namespace {

struct Cost {
  uint32_t execution;
  uint32_t memory_bytes;  // read and written, not counting the fetch
};

// The 8088's execution clocks and memory bytes of the instruction, without
// its I/O wait states. `w` is 1 for a word operand (4 more clocks for each
// word moved), 0 for a byte; ea is the effective address's clocks.
Cost cost_of(const Instruction& in, const Dynamic& run) {
  const uint32_t w = in.width == 2 ? 1 : 0;
  const uint32_t bytes = in.width;
  const uint32_t ea = in.ea_clocks;
  const bool mem = in.memory;
  const uint32_t taken = run.taken ? 1 : 0;
  switch (in.kind) {
    case Kind::alu:
      switch (in.operand) {
        case Operand::reg_mem: return {9 + ea + 4 * w, bytes};
        case Operand::mem_reg: return {16 + ea + 8 * w, 2 * bytes};
        case Operand::mem_imm: return {17 + ea + 8 * w, 2 * bytes};
        case Operand::reg: return {3, 0};
        default: return {4, 0};  // register or accumulator with an immediate
      }
    case Kind::compare:
      switch (in.operand) {
        case Operand::reg_mem:
        case Operand::mem_reg: return {9 + ea + 4 * w, bytes};
        case Operand::mem_imm: return {10 + ea + 4 * w, bytes};
        case Operand::reg: return {3, 0};
        default: return {4, 0};
      }
    case Kind::test:
      switch (in.operand) {
        case Operand::reg_mem: return {9 + ea + 4 * w, bytes};
        case Operand::mem_imm: return {11 + ea + 4 * w, bytes};
        case Operand::reg_imm: return {5, 0};
        case Operand::reg: return {3, 0};
        default: return {4, 0};
      }
    case Kind::mov:
      switch (in.operand) {
        case Operand::reg_mem: return {8 + ea + 4 * w, bytes};
        case Operand::mem_reg: return {9 + ea + 4 * w, bytes};
        case Operand::mem_imm: return {10 + ea + 4 * w, bytes};
        case Operand::acc_mem:
        case Operand::mem_acc: return {10 + 4 * w, bytes};
        case Operand::reg_imm: return {4, 0};
        default: return {2, 0};
      }
    case Kind::mov_sreg:
      if (!mem) return {2, 0};
      return {(in.operand == Operand::reg_mem ? 8u : 9u) + ea + 4, 2};
    case Kind::lea: return {2 + ea, 0};
    case Kind::load_far: return {24 + ea, 4};
    case Kind::xchg: return mem ? Cost{17 + ea + 8 * w, 2 * bytes} : Cost{4, 0};
    case Kind::xchg_acc: return {3, 0};
    case Kind::inc_dec:
      if (mem) return {15 + ea + 8 * w, 2 * bytes};
      return {w ? 2u : 3u, 0};
    case Kind::neg_not: return mem ? Cost{16 + ea + 8 * w, 2 * bytes} : Cost{3, 0};
    case Kind::mul: return mem ? Cost{(w ? 143u : 83u) + ea, bytes} : Cost{w ? 133u : 77u, 0};
    case Kind::imul: return mem ? Cost{(w ? 164u : 104u) + ea, bytes} : Cost{w ? 154u : 98u, 0};
    case Kind::div: return mem ? Cost{(w ? 172u : 96u) + ea, bytes} : Cost{w ? 162u : 90u, 0};
    case Kind::idiv: return mem ? Cost{(w ? 194u : 118u) + ea, bytes} : Cost{w ? 184u : 112u, 0};
    case Kind::shift: {
      uint32_t per_bit = in.shift_by_cl ? 4u * run.shift_count : 0;
      if (mem) return {(in.shift_by_cl ? 20u : 15u) + ea + 8 * w + per_bit, 2 * bytes};
      return {in.shift_by_cl ? 8 + per_bit : 2u, 0};
    }
    case Kind::push:
      if (in.operand == Operand::sreg) return {14, 2};
      return mem ? Cost{24 + ea, 4} : Cost{15, 2};
    case Kind::pop:
      if (in.operand == Operand::sreg) return {12, 2};
      return mem ? Cost{25 + ea, 4} : Cost{12, 2};
    case Kind::pushf: return {14, 2};
    case Kind::popf: return {12, 2};
    case Kind::convert: return {2, 0};
    case Kind::cwd: return {5, 0};
    case Kind::adjust: return {4, 0};
    case Kind::aam: return {83, 0};
    case Kind::aad: return {60, 0};
    case Kind::xlat: return {11, 1};
    case Kind::flags: return {2, 0};
    // The string instructions: once, or 9 clocks and so many a repetition.
    case Kind::movs:
      return in.rep ? Cost{9 + (17 + 8 * w) * run.repetitions, 2 * bytes * run.repetitions}
                    : Cost{18 + 8 * w, 2 * bytes};
    case Kind::cmps:
      return in.rep ? Cost{9 + (22 + 8 * w) * run.repetitions, 2 * bytes * run.repetitions}
                    : Cost{22 + 8 * w, 2 * bytes};
    case Kind::scas:
      return in.rep ? Cost{9 + (15 + 4 * w) * run.repetitions, bytes * run.repetitions} : Cost{15 + 4 * w, bytes};
    case Kind::lods:
      return in.rep ? Cost{9 + (13 + 4 * w) * run.repetitions, bytes * run.repetitions} : Cost{12 + 4 * w, bytes};
    case Kind::stos:
      return in.rep ? Cost{9 + (10 + 4 * w) * run.repetitions, bytes * run.repetitions} : Cost{11 + 4 * w, bytes};
    case Kind::in:
    case Kind::out: return {(in.operand == Operand::imm8_port ? 10u : 8u) + 4 * w, 0};
    case Kind::jcc: return {taken ? 16u : 4u, 0};
    case Kind::jcxz: return {taken ? 18u : 6u, 0};
    case Kind::loop: return {taken ? 17u : 5u, 0};
    case Kind::loopz: return {taken ? 18u : 6u, 0};
    case Kind::loopnz: return {taken ? 19u : 5u, 0};
    case Kind::jmp:
    case Kind::jmp_far: return {15, 0};
    case Kind::jmp_indirect: return mem ? Cost{22 + ea, 2} : Cost{11, 0};
    case Kind::jmp_far_indirect: return {32 + ea, 4};
    case Kind::call: return {23, 2};
    case Kind::call_far: return {36, 4};
    case Kind::call_indirect: return mem ? Cost{29 + ea, 4} : Cost{20, 2};
    case Kind::call_far_indirect: return {53 + ea, 8};
    case Kind::ret: return {in.immediate != 0 ? 24u : 20u, 2};
    case Kind::ret_far: return {in.immediate != 0 ? 31u : 32u, 4};
    case Kind::int_n: return {71, 10};  // FLAGS, CS, IP pushed; the vector read
    case Kind::int3: return {72, 10};
    case Kind::into: return run.taken ? Cost{73, 10} : Cost{4, 0};
    case Kind::iret: return {44, 6};
    case Kind::hlt: return {2, 0};
    case Kind::wait: return {3, 0};
    case Kind::esc: return mem ? Cost{8 + ea, 0} : Cost{2, 0};
    case Kind::unknown: break;
  }
  return {0, 0};
}

}  // namespace

bool is_conditional(Kind kind) {
  return kind == Kind::jcc || kind == Kind::jcxz || kind == Kind::loop || kind == Kind::loopz ||
         kind == Kind::loopnz;
}

Clocks clocks88(const Instruction& in, const Dynamic& run) {
  Cost cost = cost_of(in, run);
  uint32_t io_bytes = (in.kind == Kind::in || in.kind == Kind::out) ? in.width : 0;
  Clocks clocks;
  clocks.execution = cost.execution + io_bytes;  // a wait state for each I/O byte
  clocks.bus = 4 * (in.length + cost.memory_bytes) + 5 * io_bytes;
  clocks.total = clocks.execution > clocks.bus ? clocks.execution : clocks.bus;
  return clocks;
}

}  // namespace clock88
