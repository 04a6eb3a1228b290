#include "decode86.h"

namespace clock88 {

namespace {

// The effective-address clocks of a ModR/M memory operand, as Intel gives
// them for the 8086 and 8088: BX+SI and BP+DI take one clock less than
// BX+DI and BP+SI.
uint8_t ea_clocks_of(uint8_t mod, uint8_t rm) {
  static const uint8_t no_displacement[8] = {7, 8, 8, 7, 5, 5, 6, 5};  // rm 6: disp16 alone
  static const uint8_t displacement[8] = {11, 12, 12, 11, 9, 9, 9, 9};
  return mod == 0 ? no_displacement[rm] : displacement[rm];
}

uint8_t displacement_bytes(uint8_t mod, uint8_t rm) {
  if (mod == 0) return rm == 6 ? 2 : 0;
  if (mod == 1) return 1;
  if (mod == 2) return 2;
  return 0;
}

struct Reader {
  const uint8_t* code;
  size_t size;
  size_t at;
  bool past_end = false;
  uint8_t byte() {
    if (at >= size) {
      past_end = true;
      return 0;
    }
    return code[at++];
  }
  uint16_t word() {
    uint8_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
  }
  void skip(size_t n) {
    for (size_t i = 0; i < n; ++i) byte();
  }
};

// Reads a ModR/M byte and its displacement; returns its reg field.
uint8_t read_modrm(Reader& r, Instruction& in, uint8_t override_clocks) {
  uint8_t modrm = r.byte();
  uint8_t mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (mod != 3) {
    in.memory = true;
    in.ea_clocks = static_cast<uint8_t>(ea_clocks_of(mod, rm) + override_clocks);
  }
  r.skip(displacement_bytes(mod, rm));
  return reg;
}

Operand rm_destination(const Instruction& in) { return in.memory ? Operand::mem_reg : Operand::reg; }
Operand rm_source(const Instruction& in) { return in.memory ? Operand::reg_mem : Operand::reg; }
Operand rm_immediate(const Instruction& in) { return in.memory ? Operand::mem_imm : Operand::reg_imm; }

// The modrm's rm field names CX (or CL) as a register destination.
bool rm_is_cx(const Instruction& in, uint8_t modrm_byte) { return !in.memory && (modrm_byte & 7) == 1; }

}  // namespace

Instruction decode86(const uint8_t* code, size_t size, size_t at, uint16_t origin) {
  Instruction in;
  Reader r{code, size, at};
  uint8_t override_clocks = 0;
  bool rep_prefix = false;
  uint8_t op = 0;
  for (;;) {
    op = r.byte();
    if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E) {
      override_clocks = 2;  // a segment override adds 2 to the EA's clocks
    } else if (op == 0xF2 || op == 0xF3) {
      rep_prefix = true;
    } else if (op != 0xF0) {
      break;
    }
    if (r.past_end || r.at - at > 4) return Instruction{};
  }

  auto next_offset = [&]() { return static_cast<int32_t>(origin + r.at); };
  auto relative8 = [&]() {
    int8_t d = static_cast<int8_t>(r.byte());
    in.target = static_cast<uint16_t>(next_offset() + d);
  };
  auto relative16 = [&]() {
    uint16_t d = r.word();
    in.target = static_cast<uint16_t>(next_offset() + d);
  };

  if (op < 0x40 && (op & 7) < 6) {
    // The eight ALU operations, each in six forms.
    static const Kind alu_kinds[8] = {Kind::alu, Kind::alu, Kind::alu, Kind::alu,
                                      Kind::alu, Kind::alu, Kind::alu, Kind::compare};
    in.kind = alu_kinds[op >> 3];
    in.width = (op & 1) ? 2 : 1;
    size_t modrm_at = r.at;
    switch (op & 7) {
      case 0:
      case 1:
        read_modrm(r, in, override_clocks);
        in.operand = rm_destination(in);
        in.writes_cx = in.kind != Kind::compare && rm_is_cx(in, code[modrm_at]);
        break;
      case 2:
      case 3: {
        uint8_t reg = read_modrm(r, in, override_clocks);
        in.operand = rm_source(in);
        in.writes_cx = in.kind != Kind::compare && reg == 1;
        break;
      }
      default:
        in.operand = Operand::acc_imm;
        r.skip(in.width);
        break;
    }
  } else if (op < 0x40) {
    switch (op) {
      case 0x06: case 0x0E: case 0x16: case 0x1E:
        in.kind = Kind::push, in.operand = Operand::sreg, in.width = 2;
        break;
      case 0x07: case 0x17: case 0x1F:
        in.kind = Kind::pop, in.operand = Operand::sreg, in.width = 2;
        break;
      case 0x27: case 0x2F: case 0x37: case 0x3F:
        in.kind = Kind::adjust;
        break;
      default:
        return Instruction{};  // 0F: no 8086 instruction the program may use
    }
  } else if (op < 0x60) {
    uint8_t reg = op & 7;
    in.width = 2;
    in.operand = Operand::reg;
    if (op < 0x50) {
      in.kind = Kind::inc_dec, in.writes_cx = reg == 1;
    } else if (op < 0x58) {
      in.kind = Kind::push;
    } else {
      in.kind = Kind::pop, in.writes_cx = reg == 1;
    }
  } else if (op >= 0x70 && op < 0x80) {
    in.kind = Kind::jcc;
    relative8();
  } else if (op >= 0x80 && op <= 0x83) {
    size_t modrm_at = r.at;
    uint8_t reg = read_modrm(r, in, override_clocks);
    in.kind = reg == 7 ? Kind::compare : Kind::alu;
    in.width = (op & 1) ? 2 : 1;
    in.operand = rm_immediate(in);
    in.writes_cx = in.kind != Kind::compare && rm_is_cx(in, code[modrm_at]);
    r.skip(op == 0x81 ? 2 : 1);
  } else if (op >= 0x84 && op <= 0x8F) {
    size_t modrm_at = r.at;
    uint8_t reg = read_modrm(r, in, override_clocks);
    in.width = (op & 1) ? 2 : 1;
    switch (op) {
      case 0x84: case 0x85:
        in.kind = Kind::test, in.operand = rm_source(in);
        break;
      case 0x86: case 0x87:
        in.kind = Kind::xchg, in.operand = rm_destination(in);
        in.writes_cx = reg == 1 || rm_is_cx(in, code[modrm_at]);
        break;
      case 0x88: case 0x89:
        in.kind = Kind::mov, in.operand = rm_destination(in);
        in.writes_cx = rm_is_cx(in, code[modrm_at]);
        break;
      case 0x8A: case 0x8B:
        in.kind = Kind::mov, in.operand = rm_source(in);
        in.writes_cx = reg == 1;
        break;
      case 0x8C:
        in.kind = Kind::mov_sreg, in.width = 2, in.operand = rm_destination(in);
        in.writes_cx = rm_is_cx(in, code[modrm_at]);
        break;
      case 0x8D:
        if (!in.memory) return Instruction{};
        in.kind = Kind::lea, in.width = 2, in.operand = Operand::reg_mem;
        in.writes_cx = reg == 1;
        break;
      case 0x8E:
        in.kind = Kind::mov_sreg, in.width = 2, in.operand = rm_source(in);
        break;
      default:  // 8F: POP r/m16
        in.kind = Kind::pop, in.width = 2, in.operand = rm_destination(in);
        in.writes_cx = rm_is_cx(in, code[modrm_at]);
        break;
    }
  } else if (op >= 0x90 && op <= 0x97) {
    in.kind = Kind::xchg_acc, in.width = 2, in.operand = Operand::reg;
    in.writes_cx = op == 0x91;
  } else if (op >= 0xA0 && op <= 0xA3) {
    in.kind = Kind::mov, in.width = (op & 1) ? 2 : 1;
    in.operand = op < 0xA2 ? Operand::acc_mem : Operand::mem_acc;
    r.skip(2);
  } else if (op >= 0xA4 && op <= 0xAF && op != 0xA8 && op != 0xA9) {
    static const Kind strings[12] = {Kind::movs, Kind::movs, Kind::cmps, Kind::cmps, Kind::unknown, Kind::unknown,
                                     Kind::stos, Kind::stos, Kind::lods, Kind::lods, Kind::scas, Kind::scas};
    in.kind = strings[op - 0xA4];
    in.width = (op & 1) ? 2 : 1;
    in.rep = rep_prefix;
    in.writes_cx = rep_prefix;
  } else if (op == 0xA8 || op == 0xA9) {
    in.kind = Kind::test, in.operand = Operand::acc_imm, in.width = op == 0xA9 ? 2 : 1;
    r.skip(in.width);
  } else if (op >= 0xB0 && op <= 0xBF) {
    in.kind = Kind::mov, in.operand = Operand::reg_imm;
    in.width = op >= 0xB8 ? 2 : 1;
    uint16_t value = in.width == 2 ? r.word() : r.byte();
    if (op == 0xB1 || op == 0xB9) in.sets_cl = static_cast<int16_t>(value & 0xFF);
  } else if (op >= 0xD0 && op <= 0xD3) {
    size_t modrm_at = r.at;
    uint8_t reg = read_modrm(r, in, override_clocks);
    if (reg == 6) return Instruction{};  // no 8086 shift
    in.kind = Kind::shift, in.width = (op & 1) ? 2 : 1;
    in.operand = rm_destination(in);
    in.shift_by_cl = op >= 0xD2;
    in.writes_cx = rm_is_cx(in, code[modrm_at]);
  } else if (op >= 0xD8 && op <= 0xDF) {
    read_modrm(r, in, override_clocks);
    in.kind = Kind::esc;
  } else if (op >= 0xE0 && op <= 0xE3) {
    static const Kind loops[4] = {Kind::loopnz, Kind::loopz, Kind::loop, Kind::jcxz};
    in.kind = loops[op - 0xE0];
    in.writes_cx = op != 0xE3;
    relative8();
  } else if (op >= 0xE4 && op <= 0xE7) {
    in.kind = op < 0xE6 ? Kind::in : Kind::out, in.operand = Operand::imm8_port;
    in.width = (op & 1) ? 2 : 1;
    r.skip(1);
  } else if (op >= 0xEC && op <= 0xEF) {
    in.kind = op < 0xEE ? Kind::in : Kind::out, in.operand = Operand::dx_port;
    in.width = (op & 1) ? 2 : 1;
  } else {
    switch (op) {
      case 0x98: in.kind = Kind::convert; break;
      case 0x99: in.kind = Kind::cwd; break;
      case 0x9A: in.kind = Kind::call_far, r.skip(4); break;
      case 0x9B: in.kind = Kind::wait; break;
      case 0x9C: in.kind = Kind::pushf, in.width = 2; break;
      case 0x9D: in.kind = Kind::popf, in.width = 2; break;
      case 0x9E: case 0x9F: in.kind = Kind::flags; break;
      case 0xC2: in.kind = Kind::ret, in.immediate = r.word(); break;
      case 0xC3: in.kind = Kind::ret; break;
      case 0xC4: case 0xC5:
        read_modrm(r, in, override_clocks);
        if (!in.memory) return Instruction{};
        in.kind = Kind::load_far, in.width = 2, in.operand = Operand::reg_mem;
        break;
      case 0xC6: case 0xC7: {
        size_t modrm_at = r.at;
        read_modrm(r, in, override_clocks);
        in.kind = Kind::mov, in.width = op == 0xC7 ? 2 : 1, in.operand = rm_immediate(in);
        in.writes_cx = rm_is_cx(in, code[modrm_at]);
        r.skip(in.width);
        break;
      }
      case 0xCA: in.kind = Kind::ret_far, in.immediate = r.word(); break;
      case 0xCB: in.kind = Kind::ret_far; break;
      case 0xCC: in.kind = Kind::int3; break;
      case 0xCD: in.kind = Kind::int_n, r.skip(1); break;
      case 0xCE: in.kind = Kind::into; break;
      case 0xCF: in.kind = Kind::iret; break;
      case 0xD4: in.kind = Kind::aam, r.skip(1); break;
      case 0xD5: in.kind = Kind::aad, r.skip(1); break;
      case 0xD7: in.kind = Kind::xlat; break;
      case 0xE8: in.kind = Kind::call, relative16(); break;
      case 0xE9: in.kind = Kind::jmp, relative16(); break;
      case 0xEA: in.kind = Kind::jmp_far, r.skip(4); break;
      case 0xEB: in.kind = Kind::jmp, relative8(); break;
      case 0xF4: in.kind = Kind::hlt; break;
      case 0xF5: case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD:
        in.kind = Kind::flags;
        break;
      case 0xF6: case 0xF7: {
        size_t modrm_at = r.at;
        uint8_t reg = read_modrm(r, in, override_clocks);
        in.width = op == 0xF7 ? 2 : 1;
        static const Kind group3[8] = {Kind::test,   Kind::unknown, Kind::neg_not, Kind::neg_not,
                                       Kind::mul,    Kind::imul,    Kind::div,     Kind::idiv};
        in.kind = group3[reg];
        if (in.kind == Kind::unknown) return Instruction{};
        if (in.kind == Kind::test) {
          in.operand = rm_immediate(in);
          r.skip(in.width);
        } else {
          in.operand = rm_destination(in);
          in.writes_cx = rm_is_cx(in, code[modrm_at]);
        }
        break;
      }
      case 0xFE: case 0xFF: {
        size_t modrm_at = r.at;
        uint8_t reg = read_modrm(r, in, override_clocks);
        in.width = op == 0xFF ? 2 : 1;
        if (op == 0xFE && reg > 1) return Instruction{};
        static const Kind group5[8] = {Kind::inc_dec,          Kind::inc_dec,      Kind::call_indirect,
                                       Kind::call_far_indirect, Kind::jmp_indirect, Kind::jmp_far_indirect,
                                       Kind::push,             Kind::unknown};
        in.kind = group5[reg];
        if (in.kind == Kind::unknown) return Instruction{};
        if ((in.kind == Kind::call_far_indirect || in.kind == Kind::jmp_far_indirect) && !in.memory) {
          return Instruction{};
        }
        in.operand = in.kind == Kind::push ? (in.memory ? Operand::reg_mem : Operand::reg) : rm_destination(in);
        in.writes_cx = in.kind == Kind::inc_dec && rm_is_cx(in, code[modrm_at]);
        break;
      }
      default:
        return Instruction{};  // 60-6F, C0, C1, C8, C9, D6, F1: none an 8086 has
    }
  }
  if (r.past_end) return Instruction{};
  in.length = static_cast<uint8_t>(r.at - at);
  return in;
}

}  // namespace clock88
