// The machine instructions' constructors, what each reads and writes, and
// their NASM text.
#include "machine.h"

#include <map>

namespace ir86 {

namespace {

const char* const REGISTER_NAME[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di", "al", "cl",
                                     "dl", "bl", "ah", "ch", "dh", "bh", "?"};
const char* const CONDITION_NAME[] = {"e", "ne", "b", "ae", "be", "a", "l", "ge", "le", "g", "s", "ns", "c", "nc"};

const char* mnemonic(Op op) {
  switch (op) {
    case Op::label: return "";
    case Op::mov: return "mov";
    case Op::push: return "push";
    case Op::pop: return "pop";
    case Op::xchg: return "xchg";
    case Op::lea: return "lea";
    case Op::add: return "add";
    case Op::adc: return "adc";
    case Op::sub: return "sub";
    case Op::sbb: return "sbb";
    case Op::and_: return "and";
    case Op::or_: return "or";
    case Op::xor_: return "xor";
    case Op::cmp: return "cmp";
    case Op::test: return "test";
    case Op::neg: return "neg";
    case Op::not_: return "not";
    case Op::inc: return "inc";
    case Op::dec: return "dec";
    case Op::shl: return "shl";
    case Op::shr: return "shr";
    case Op::sar: return "sar";
    case Op::rcl: return "rcl";
    case Op::rcr: return "rcr";
    case Op::mul: return "mul";
    case Op::div: return "div";
    case Op::cbw: return "cbw";
    case Op::cwd: return "cwd";
    case Op::call: return "call";
    case Op::ret: return "ret";
    case Op::jmp: return "jmp";
    case Op::jcc: return "j";
    case Op::rep_movsb: return "rep movsb";
    case Op::rep_stosb: return "rep stosb";
    case Op::std: return "std";
    case Op::cld: return "cld";
  }
  return "?";
}

std::string signed_number(int64_t v) { return v < 0 ? std::to_string(v) : "+" + std::to_string(v); }

std::string operand_text(const Arg& o) {
  switch (o.kind) {
    case Arg::Kind::none:
      return "";
    case Arg::Kind::reg:
      return REGISTER_NAME[unsigned(o.reg)];
    case Arg::Kind::imm:
      if (!o.symbol.empty()) return o.symbol + signed_number(o.value);
      return std::to_string(o.value);
    case Arg::Kind::label:
      return o.symbol;
    case Arg::Kind::mem: {
      std::string inside;
      if (!o.symbol.empty()) {
        inside = o.symbol + signed_number(o.value);
      } else if (o.reg == Reg::none) {
        inside = std::to_string(uint32_t(o.value) & 0xFFFF);
      } else {
        inside = REGISTER_NAME[unsigned(o.reg)] + signed_number(o.value);
      }
      return std::string(o.size == 1 ? "byte [" : "word [") + inside + "]";
    }
  }
  return "";
}

uint32_t word_bit(Reg r) { return r == Reg::none ? 0 : bit(word_of(r)); }

constexpr uint32_t SCRATCH = bit(Reg::ax) | bit(Reg::cx) | bit(Reg::dx) | bit(Reg::bx);

}  // namespace

Cond opposite(Cond c) { return Cond(unsigned(c) ^ 1u); }

Reg word_of(Reg r) {
  if (r == Reg::none || unsigned(r) < WORD_REGISTERS) return r;
  return Reg((unsigned(r) - WORD_REGISTERS) % 4);
}

Reg low_byte(Reg r) { return Reg(unsigned(word_of(r)) + WORD_REGISTERS); }

bool is_byte(Reg r) { return r != Reg::none && unsigned(r) >= WORD_REGISTERS; }

bool is_high_byte(Reg r) { return r != Reg::none && unsigned(r) >= WORD_REGISTERS + 4; }

Arg reg(Reg r) {
  Arg o;
  o.kind = Arg::Kind::reg;
  o.reg = r;
  return o;
}

Arg imm(int64_t value) {
  Arg o;
  o.kind = Arg::Kind::imm;
  o.value = int32_t(value);
  return o;
}

Arg imm_symbol(const std::string& symbol, int32_t offset) {
  Arg o = imm(offset);
  o.symbol = symbol;
  return o;
}

Arg mem(uint8_t size, Reg base, int32_t displacement) {
  Arg o;
  o.kind = Arg::Kind::mem;
  o.size = size;
  o.reg = base;
  o.value = displacement;
  return o;
}

Arg mem_symbol(uint8_t size, const std::string& symbol, int32_t offset) {
  Arg o = mem(size, Reg::none, offset);
  o.symbol = symbol;
  return o;
}

Arg label_operand(const std::string& name) {
  Arg o;
  o.kind = Arg::Kind::label;
  o.symbol = name;
  return o;
}

Inst make(Op op, Arg a, Arg b) {
  Inst in;
  in.op = op;
  in.a = std::move(a);
  in.b = std::move(b);
  return in;
}

Inst jump_if(Cond c, const std::string& label) {
  Inst in = make(Op::jcc, label_operand(label));
  in.cond = c;
  return in;
}

Inst label_at(const std::string& name) { return make(Op::label, label_operand(name)); }

Inst call_passing(const std::string& routine, uint32_t passes) {
  Inst in = make(Op::call, label_operand(routine));
  in.passes = passes;
  return in;
}

Inst ret_passing(uint32_t passes) {
  Inst in = make(Op::ret);
  in.passes = passes;
  return in;
}

bool writes_first(Op op) {
  switch (op) {
    case Op::mov: case Op::pop: case Op::xchg: case Op::lea:
    case Op::add: case Op::adc: case Op::sub: case Op::sbb: case Op::and_: case Op::or_: case Op::xor_:
    case Op::neg: case Op::not_: case Op::inc: case Op::dec:
    case Op::shl: case Op::shr: case Op::sar: case Op::rcl: case Op::rcr:
      return true;
    default:
      return false;
  }
}

bool reads_first(const Inst& in) {
  switch (in.op) {
    case Op::mov: case Op::pop: case Op::lea:
      return false;
    case Op::xor_: case Op::sub: case Op::sbb:
      // A register cleared, or made all borrow: its old value is not read.
      return !(in.a.is_reg() && in.a == in.b);
    default:
      return true;
  }
}

RegisterUse register_use(const Inst& in) {
  RegisterUse u;
  for (const Arg* o : {&in.a, &in.b}) {
    if (o->is_mem()) u.read |= word_bit(o->reg);
  }
  if (in.a.is_reg()) {
    if (writes_first(in.op)) {
      u.written |= word_bit(in.a.reg);
      if (is_byte(in.a.reg)) u.read |= word_bit(in.a.reg);  // the other half stays
    }
    if (reads_first(in) || !writes_first(in.op)) u.read |= word_bit(in.a.reg);
  }
  if (in.b.is_reg()) {
    if (reads_first(in) || in.a != in.b) u.read |= word_bit(in.b.reg);
    if (in.op == Op::xchg) u.written |= word_bit(in.b.reg);
  }
  switch (in.op) {
    case Op::push: case Op::pop:
      u.read |= bit(Reg::sp);
      u.written |= bit(Reg::sp);
      break;
    case Op::mul:
      u.read |= bit(Reg::ax);
      u.written |= bit(Reg::ax) | bit(Reg::dx);
      break;
    case Op::div:
      u.read |= bit(Reg::ax) | bit(Reg::dx);
      u.written |= bit(Reg::ax) | bit(Reg::dx);
      break;
    case Op::cbw:
      u.read |= bit(Reg::ax);
      u.written |= bit(Reg::ax);
      break;
    case Op::cwd:
      u.read |= bit(Reg::ax);
      u.written |= bit(Reg::dx);
      break;
    case Op::call:
      u.read |= in.passes | bit(Reg::sp);
      u.written |= SCRATCH | bit(Reg::sp);
      break;
    case Op::ret:
      u.read |= in.passes | bit(Reg::sp) | bit(Reg::bp);
      break;
    case Op::rep_movsb:
      u.read |= bit(Reg::cx) | bit(Reg::si) | bit(Reg::di);
      u.written |= bit(Reg::cx) | bit(Reg::si) | bit(Reg::di);
      break;
    case Op::rep_stosb:
      u.read |= bit(Reg::ax) | bit(Reg::cx) | bit(Reg::di);
      u.written |= bit(Reg::cx) | bit(Reg::di);
      break;
    default:
      break;
  }
  return u;
}

std::vector<std::vector<size_t>> successors(const Code& code) {
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].op == Op::label) at[code[i].a.symbol] = i;
  }
  std::vector<std::vector<size_t>> next(code.size());
  for (size_t i = 0; i < code.size(); ++i) {
    const Inst& in = code[i];
    if (in.op == Op::jmp || in.op == Op::jcc) {
      auto found = at.find(in.a.symbol);
      if (found != at.end()) next[i].push_back(found->second);
    }
    if (in.op != Op::jmp && in.op != Op::ret && i + 1 < code.size()) next[i].push_back(i + 1);
  }
  return next;
}

namespace {

unsigned displacement(const Arg& m) {
  if (!m.symbol.empty() || m.reg == Reg::none) return 2;
  if (m.value == 0 && m.reg != Reg::bp) return 0;
  return m.value >= -128 && m.value <= 127 ? 1 : 2;
}

bool is_accumulator(const Arg& a) { return a.is_reg(Reg::ax) || a.is_reg(Reg::al); }

unsigned operand_bytes(const Arg& a) { return a.is_mem() ? 2 + displacement(a) : 2; }

bool byte_sized(const Arg& a) { return a.is_reg() ? is_byte(a.reg) : a.size == 1; }

}  // namespace

unsigned encoded_size(const Inst& in) {
  switch (in.op) {
    case Op::label:
      return 0;
    case Op::cbw: case Op::cwd: case Op::std: case Op::cld:
      return 1;
    case Op::ret:
      return in.a.is_imm() ? 3 : 1;  // RET N: the routine removes N bytes of arguments
    case Op::rep_movsb: case Op::rep_stosb: case Op::jmp: case Op::jcc:
      return 2;
    case Op::push: case Op::pop:
      return in.a.is_reg() ? 1 : operand_bytes(in.a);
    case Op::call:
      return in.a.kind == Arg::Kind::label ? 3 : operand_bytes(in.a);
    case Op::inc: case Op::dec:
      return in.a.is_reg() && !is_byte(in.a.reg) ? 1 : operand_bytes(in.a);
    case Op::mov:
      if (in.b.is_imm()) {
        if (in.a.is_reg()) return is_byte(in.a.reg) ? 2 : 3;
        return operand_bytes(in.a) + (in.a.size == 1 ? 1 : 2);
      }
      if ((is_accumulator(in.a) && in.b.is_mem() && displacement(in.b) == 2 && in.b.reg == Reg::none) ||
          (is_accumulator(in.b) && in.a.is_mem() && displacement(in.a) == 2 && in.a.reg == Reg::none)) {
        return 3;
      }
      return in.a.is_mem() ? operand_bytes(in.a) : operand_bytes(in.b);
    case Op::xchg:  // XCHG of AX and a word register has a one-byte form
      if (in.a.is_reg() && in.b.is_reg() && (in.a.is_reg(Reg::ax) || in.b.is_reg(Reg::ax))) return 1;
      return operand_bytes(in.b.is_mem() ? in.b : in.a);
    case Op::lea:
      return operand_bytes(in.b.is_mem() ? in.b : in.a);
    case Op::add: case Op::adc: case Op::sub: case Op::sbb: case Op::and_: case Op::or_: case Op::xor_:
    case Op::cmp: case Op::test:
      if (in.b.is_imm()) {
        const bool small = byte_sized(in.a) || (in.op != Op::test && in.b.symbol.empty() &&
                                                 (int16_t(in.b.value) >= -128 && int16_t(in.b.value) <= 127));
        if (is_accumulator(in.a)) return 1 + (byte_sized(in.a) ? 1 : 2);
        return operand_bytes(in.a) + (small ? 1 : 2);
      }
      return in.a.is_mem() ? operand_bytes(in.a) : operand_bytes(in.b);
    default:  // neg, not, shifts, mul, div
      return operand_bytes(in.a);
  }
}

std::string print(const Inst& in) {
  if (in.op == Op::label) return in.a.symbol + ":";
  std::string text = "    ";
  text += mnemonic(in.op);
  if (in.op == Op::jcc) text += CONDITION_NAME[unsigned(in.cond)];
  if (!in.a.is_none()) text += " " + operand_text(in.a);
  if (!in.b.is_none()) text += ", " + operand_text(in.b);
  return text;
}

std::string print(const Code& code) {
  std::string text;
  for (const Inst& in : code) text += print(in) + "\n";
  return text;
}

}  // namespace ir86
