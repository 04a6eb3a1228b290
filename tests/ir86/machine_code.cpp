/*
 * Turns NASM-style text into ir86 instructions and back, so that tests can state machine code as
 * strings. code() cuts the text at newlines and semicolons and hands each nonblank piece to
 * instruction(), which takes off a label or an angle-bracket note, then the mnemonic and up to two
 * operands. operand() tries memory, register, label and immediate in that order, and
 * symbol_and_number() splits off a displacement. The tables are constant, so parsing keeps no
 * state between lines; text() goes the other way through print().
 */
#include "machine_code.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ir86_test {

using namespace ir86;

namespace {

const std::map<std::string, Reg> REGISTERS = {
    {"ax", Reg::ax}, {"cx", Reg::cx}, {"dx", Reg::dx}, {"bx", Reg::bx}, {"sp", Reg::sp}, {"bp", Reg::bp},
    {"si", Reg::si}, {"di", Reg::di}, {"al", Reg::al}, {"cl", Reg::cl}, {"dl", Reg::dl}, {"bl", Reg::bl},
    {"ah", Reg::ah}, {"ch", Reg::ch}, {"dh", Reg::dh}, {"bh", Reg::bh}};

const std::map<std::string, Op> OPS = {
    {"mov", Op::mov}, {"push", Op::push}, {"pop", Op::pop}, {"xchg", Op::xchg}, {"lea", Op::lea},
    {"add", Op::add}, {"adc", Op::adc}, {"sub", Op::sub}, {"sbb", Op::sbb}, {"and", Op::and_},
    {"or", Op::or_}, {"xor", Op::xor_}, {"cmp", Op::cmp}, {"test", Op::test}, {"neg", Op::neg},
    {"not", Op::not_}, {"inc", Op::inc}, {"dec", Op::dec}, {"shl", Op::shl}, {"shr", Op::shr},
    {"sar", Op::sar}, {"rcl", Op::rcl}, {"rcr", Op::rcr}, {"mul", Op::mul}, {"div", Op::div},
    {"cbw", Op::cbw}, {"cwd", Op::cwd}, {"call", Op::call}, {"ret", Op::ret}, {"jmp", Op::jmp},
    {"std", Op::std}, {"cld", Op::cld}};

const std::map<std::string, Cond> CONDITIONS = {
    {"je", Cond::e}, {"jne", Cond::ne}, {"jb", Cond::b}, {"jae", Cond::ae}, {"jbe", Cond::be},
    {"ja", Cond::a}, {"jl", Cond::l},   {"jge", Cond::ge}, {"jle", Cond::le}, {"jg", Cond::g},
    {"js", Cond::s}, {"jns", Cond::ns}, {"jc", Cond::c}, {"jnc", Cond::nc}};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// "sym+4" or "-2": a symbol (maybe empty) and a signed number.
void symbol_and_number(const std::string& s, std::string& symbol, int32_t& number) {
  // The last sign splits the text and goes with the number: "g+4" gives "g" and 4, "bp-2" gives
  // "bp" and -2. A sign in first place belongs to a plain number such as "-1", so that text is not
  // split.
  size_t sign = s.find_last_of("+-");
  if (sign == std::string::npos || sign == 0) {
    if (!s.empty() && (isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) {
      symbol.clear();
      number = int32_t(std::strtol(s.c_str(), nullptr, 10));
    } else {
      symbol = s;
      number = 0;
    }
    return;
  }
  symbol = s.substr(0, sign);
  number = int32_t(std::strtol(s.c_str() + sign, nullptr, 10));
}

Arg operand(std::string s) {
  s = trim(s);
  uint8_t size = 2;
  if (s.rfind("word ", 0) == 0) s = trim(s.substr(5));
  if (s.rfind("byte ", 0) == 0) {
    size = 1;
    s = trim(s.substr(5));
  }
  if (!s.empty() && s[0] == '[') {
    std::string inside = s.substr(1, s.size() - 2);
    std::string base;
    int32_t number = 0;
    symbol_and_number(inside, base, number);
    // The same split serves three forms: [bp-2] has a register for its base, [g+6] a symbol, and a
    // bare number no base at all.
    auto r = REGISTERS.find(base);
    if (r != REGISTERS.end()) return mem(size, r->second, number);
    if (base.empty()) return mem(size, Reg::none, number);
    return mem_symbol(size, base, number);
  }
  auto r = REGISTERS.find(s);
  if (r != REGISTERS.end()) return reg(r->second);
  if (s[0] == '.') return label_operand(s);
  std::string symbol;
  int32_t number = 0;
  symbol_and_number(s, symbol, number);
  // No symbol means a plain number. A bare name is a label, as in `call f`, while a sign makes it
  // an address: `g+4` is the immediate g plus 4.
  if (symbol.empty()) return imm(number);
  if (s.find_first_of("+-") == std::string::npos) return label_operand(s);  // a routine
  return imm_symbol(symbol, number);
}

Inst instruction(std::string line) {
  line = trim(line);
  // Needs a line with something in it, as back() on an empty string is undefined; code() passes on
  // nonblank pieces only.
  if (line.back() == ':') return label_at(line.substr(0, line.size() - 1));
  uint32_t passes = 0;
  uint16_t removes = 0;
  size_t angle = line.find('<');
  if (angle != std::string::npos) {
    std::istringstream names(line.substr(angle + 1, line.find('>') - angle - 1));
    for (std::string name; names >> name;) {
      if (isdigit(static_cast<unsigned char>(name[0]))) {
        removes = uint16_t(std::stoi(name));
      } else {
        passes |= bit(REGISTERS.at(name));
      }
    }
    line = trim(line.substr(0, angle));
  }
  // These hold a space, so they are matched whole before the line is cut at its first space into
  // mnemonic and operands.
  if (line == "rep movsb") return make(Op::rep_movsb);
  if (line == "rep stosb") return make(Op::rep_stosb);
  size_t space = line.find(' ');
  const std::string mnemonic = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  std::vector<Arg> args;
  if (!trim(rest).empty()) {
    size_t comma = rest.find(',');
    args.push_back(operand(rest.substr(0, comma)));
    if (comma != std::string::npos) args.push_back(operand(rest.substr(comma + 1)));
  }
  // Conditional jumps are looked up first because they become jump_if with a label's name, not
  // make with an operand; one without an operand throws from at().
  auto c = CONDITIONS.find(mnemonic);
  if (c != CONDITIONS.end()) return jump_if(c->second, args.at(0).symbol);
  auto op = OPS.find(mnemonic);
  if (op == OPS.end()) throw std::invalid_argument("no such mnemonic: " + mnemonic);
  Inst in = make(op->second, args.size() > 0 ? args[0] : Arg{}, args.size() > 1 ? args[1] : Arg{});
  in.passes = passes;
  in.removes = removes;
  return in;
}

}  // namespace

Code code(const std::string& text) {
  Code out;
  std::string line;
  // The added newline ends the last line, which would otherwise stay in `line` and be lost.
  for (char ch : text + "\n") {
    if (ch == '\n' || ch == ';') {
      if (!trim(line).empty()) out.push_back(instruction(line));
      line.clear();
    } else {
      line += ch;
    }
  }
  return out;
}

std::string text(const Code& code) {
  std::string out;
  for (const Inst& in : code) {
    std::string line = print(in);
    out += (out.empty() ? "" : "; ") + trim(line);
  }
  return out;
}

}  // namespace ir86_test
