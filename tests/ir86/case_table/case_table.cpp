// The translator's table of cases at one width: a hand-written IR function
// for each opcode and predicate the translator takes at that width (and each
// cast to the other widths), with both operands variable or a constant on
// either side, and the results that IR
// means, computed here on the host. Writes the module (CASES.ll, to be linked
// with the test programs' output functions and translated) and the lines the
// translated program must print (EXPECTED.txt): per case its name and, for
// each operand pair, the result in hexadecimal.
//
//   ir86_case_table WIDTH CASES.ll EXPECTED.txt      WIDTH: 1, 8, 16, 32 or 64
//
// An operand pair whose result the IR leaves undefined (a division by 0, the
// most negative number divided by -1, a shift by the width or more) is not
// in the table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Form { both_variable, constant_right, constant_left };

struct Operation {
  std::string opcode;     // "add", ..., "icmp", "select", "br", "br_far" (a branch whose true
                          // target is not the next block), "select_far" (a compare of a value
                          // loaded from memory that is written before two selects on it:
                          // c ? a - b : b - a), "br_or" (a branch on c or b == 0), "br_and"
                          // (on c and a != 0, as clang's select), "select_nor" (not (c or
                          // b == 0) ? a : b); at i1 "select_i1" and "br_i1" (on an i1 value)
  std::string predicate;  // icmp, select and br: the compare's predicate
  unsigned to = 0;        // zext, sext and trunc: the width of the result
  // mul_narrow, udiv_narrow, urem_narrow: what each variable operand is
  // made of before the product, quotient or remainder:
  // "zext16" (its low 16 bits zero-extended), "zext32", "and16" (an and with
  // 65535), "lshr16" (shifted right by 16, at i32) or "" (as it is); with
  // `slot`, the left one is stored to an alloca and loaded in the next block;
  // with `overwritten` too, the left operand as it is (wide) is stored over it
  // through a pointer made from the alloca's address before that load.
  std::string left = "", right = "";
  bool slot = false;
  bool overwritten = false;
};

bool is_narrow(const std::string& opcode) {
  return opcode == "mul_narrow" || opcode == "udiv_narrow" || opcode == "urem_narrow";
}

// The value a narrow operation's operand is made of.
uint64_t narrowed(const std::string& how, uint64_t v) {
  if (how == "zext16" || how == "and16") return v & 0xFFFF;
  if (how == "zext32") return v & 0xFFFFFFFF;
  if (how == "lshr16") return (v & 0xFFFFFFFF) >> 16;
  return v;
}

struct Case {
  std::string name;
  Operation op;
  Form form = Form::both_variable;
  unsigned constant = 0;                        // index into the values, for the constant forms
  std::vector<std::pair<unsigned, unsigned>> pairs;  // indices into the values
};

// The intrinsics clang's smallest code uses for std::max and std::min.
const char* const MIN_MAX[] = {"smax", "smin", "umax", "umin"};

const char* const PREDICATES[] = {"eq", "ne", "ult", "ule", "ugt", "uge", "slt", "sle", "sgt", "sge"};

uint64_t mask_of(unsigned width) { return width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

int64_t signed_of(uint64_t v, unsigned width) {
  if (width == 64) return int64_t(v);
  const uint64_t sign = uint64_t(1) << (width - 1);
  v &= mask_of(width);
  return int64_t((v ^ sign) - sign);
}

bool compare(const std::string& p, uint64_t a, uint64_t b, unsigned width) {
  const uint64_t ua = a & mask_of(width), ub = b & mask_of(width);
  const int64_t sa = signed_of(a, width), sb = signed_of(b, width);
  if (p == "eq") return ua == ub;
  if (p == "ne") return ua != ub;
  if (p == "ult") return ua < ub;
  if (p == "ule") return ua <= ub;
  if (p == "ugt") return ua > ub;
  if (p == "uge") return ua >= ub;
  if (p == "slt") return sa < sb;
  if (p == "sle") return sa <= sb;
  if (p == "sgt") return sa > sb;
  return sa >= sb;  // sge
}

// What the IR means for a and b, or false where it leaves the result undefined.
bool meaning(const Operation& op, uint64_t a, uint64_t b, unsigned width, uint64_t& result) {
  const uint64_t m = mask_of(width);
  const uint64_t ua = a & m, ub = b & m;
  const int64_t sa = signed_of(a, width), sb = signed_of(b, width);
  const std::string& o = op.opcode;
  if (o == "zext" || o == "sext" || o == "trunc") {
    result = (o == "sext" ? uint64_t(sa) : ua) & mask_of(op.to);
    return true;
  }
  const bool minimum_by_minus_one = width > 1 && ua == (uint64_t(1) << (width - 1)) && ub == m;
  if (o == "add") result = ua + ub;
  else if (o == "sub") result = ua - ub;
  else if (o == "mul") result = ua * ub;
  else if (o == "mul_narrow") result = narrowed(op.overwritten ? "" : op.left, ua) * narrowed(op.right, ub);
  else if (o == "udiv_narrow" || o == "urem_narrow") {
    const uint64_t x = narrowed(op.left, ua), y = narrowed(op.right, ub);
    if (y == 0) return false;
    result = o == "udiv_narrow" ? x / y : x % y;
  }
  else if (o == "and") result = ua & ub;
  else if (o == "or") result = ua | ub;
  else if (o == "xor") result = ua ^ ub;
  else if (o == "udiv" || o == "urem") {
    if (ub == 0) return false;
    result = o == "udiv" ? ua / ub : ua % ub;
  } else if (o == "sdiv" || o == "srem") {
    if (ub == 0 || minimum_by_minus_one) return false;
    result = uint64_t(o == "sdiv" ? sa / sb : sa % sb);
  } else if (o == "shl" || o == "lshr" || o == "ashr") {
    if (ub >= width) return false;
    result = o == "shl" ? ua << ub : o == "lshr" ? ua >> ub : uint64_t(sa >> ub);
  } else if (o == "br_or" || o == "br_and") {
    const bool c = compare(op.predicate, a, b, width);
    result = (o == "br_or" ? c || ub == 0 : c && ua != 0) ? 1 : 0;
    return true;
  } else if (o == "select_nor") {
    result = !(compare(op.predicate, a, b, width) || ub == 0) ? ua : ub;
  } else if (o == "icmp" || o == "br" || o == "br_far") {
    result = compare(op.predicate, a, b, width) ? 1 : 0;
    return true;
  } else if (o == "select") {
    result = compare(op.predicate, a, b, width) ? ua : ub;
  } else if (o == "select_far") {
    result = compare(op.predicate, a, b, width) ? ua - ub : ub - ua;
  } else if (o == "select_i1") {
    result = (ua & 1) != 0 ? a : b;  // i1 condition, i64 values
    return true;
  } else if (o == "br_i1") {
    result = ua & 1;
    return true;
  } else if (o == "smax" || o == "smin") {
    result = (sa > sb) == (o == "smax") ? ua : ub;
  } else if (o == "umax" || o == "umin") {
    result = (ua > ub) == (o == "umax") ? ua : ub;
  }
  result &= m;
  return true;
}

// The operations the translator takes at a width; the others it refuses.
std::vector<Operation> operations(unsigned width) {
  std::vector<Operation> ops;
  for (unsigned to : {1u, 8u, 16u, 32u, 64u}) {
    if (to > width) {
      ops.push_back({"zext", "", to});
      ops.push_back({"sext", "", to});
    } else if (to < width) {
      ops.push_back({"trunc", "", to});
    }
  }
  if (width == 1) {
    for (const char* o : {"and", "or", "xor"}) ops.push_back({o, ""});
    for (const char* p : {"eq", "ne"}) ops.push_back({"icmp", p});
    ops.push_back({"select_i1", ""});
    ops.push_back({"br_i1", ""});
    return ops;
  }
  for (const char* o : {"add", "sub", "mul", "and", "or", "xor", "udiv", "urem", "shl"}) ops.push_back({o, ""});
  if (width >= 32) {
    // Products of operands whose high words are known zero.
    const std::vector<std::pair<const char*, const char*>> narrow = {
        {"zext16", "zext16"}, {"zext16", ""}, {"", "and16"}, {"and16", "zext16"}, {"lshr16", "zext16"}};
    for (const auto& [l, r] : narrow) {
      if (std::string(l) == "lshr16" && width != 32) continue;
      ops.push_back({"mul_narrow", "", 0, l, r});
    }
    if (width == 64) {
      ops.push_back({"mul_narrow", "", 0, "zext32", "zext32"});
      ops.push_back({"mul_narrow", "", 0, "zext32", "zext16"});
      ops.push_back({"mul_narrow", "", 0, "zext32", ""});
    }
    Operation through_slot{"mul_narrow", "", 0, width == 64 ? "zext32" : "zext16", "zext16"};
    through_slot.slot = true;
    ops.push_back(through_slot);
    through_slot.overwritten = true;
    ops.push_back(through_slot);
    // Quotients and remainders by a divisor below 2^16.
    for (const char* o : {"udiv_narrow", "urem_narrow"}) {
      ops.push_back({o, "", 0, "", "zext16"});
      ops.push_back({o, "", 0, "", "and16"});
      if (width == 32) ops.push_back({o, "", 0, "lshr16", "zext16"});
    }
  }
  if (width > 8) {
    for (const char* o : {"sdiv", "srem", "lshr", "ashr"}) ops.push_back({o, ""});
  }
  for (const char* o : MIN_MAX) ops.push_back({o, ""});
  for (const char* p : PREDICATES) ops.push_back({"icmp", p});
  for (const char* p : PREDICATES) ops.push_back({"select", p});
  for (const char* p : PREDICATES) ops.push_back({"br", p});
  for (const char* p : PREDICATES) ops.push_back({"br_far", p});
  for (const char* p : {"eq", "ult", "sgt"}) {
    for (const char* o : {"select_far", "br_or", "br_and", "select_nor"}) ops.push_back({o, p});
  }
  return ops;
}

bool is_cast(const Operation& op) { return op.to != 0; }

bool is_min_max(const Operation& op) {
  for (const char* o : MIN_MAX) {
    if (op.opcode == o) return true;
  }
  return false;
}

bool is_shift(const Operation& op) { return op.opcode == "shl" || op.opcode == "lshr" || op.opcode == "ashr"; }

std::string type_of(unsigned width) { return "i" + std::to_string(width); }

// A constant as LLVM writes it: signed decimal (true and false at i1).
std::string literal(uint64_t v, unsigned width) {
  if (width == 1) return (v & 1) != 0 ? "true" : "false";
  return std::to_string(signed_of(v, width));
}

std::string hex(uint64_t v, unsigned digits) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned i = digits; i > 0; --i) s += d[(v >> (4 * (i - 1))) & 15];
  return s;
}

unsigned digits_of(const Operation& op, unsigned width) {
  // A boolean widened: four digits, so that a high byte left over shows.
  if (op.opcode == "icmp") return 4;
  if (op.opcode == "br" || op.opcode == "br_far" || op.opcode == "br_i1" || op.opcode == "br_or" ||
      op.opcode == "br_and") {
    return 1;
  }
  if (op.opcode == "select_i1") return 16;
  if (is_cast(op)) return (op.to + 3) / 4;
  return (width + 3) / 4;
}

// The function of one case: i64 (i64 x, i64 y), its operands the low bits.
std::string function_text(const Case& c, unsigned index, unsigned width, const std::vector<uint64_t>& values) {
  const std::string t = type_of(width);
  std::ostringstream f;
  f << "define internal i64 @case" << index << "(i64 %x, i64 %y) {\nbb:\n";
  std::string a = "%a", b = "%b";
  if (width == 64) {
    a = "%x";
    b = "%y";
  } else {
    f << "  %a = trunc i64 %x to " << t << "\n  %b = trunc i64 %y to " << t << "\n";
  }
  if (c.form == Form::constant_right) b = literal(values[c.constant], width);
  if (c.form == Form::constant_left) a = literal(values[c.constant], width);
  const std::string& o = c.op.opcode;
  if (is_cast(c.op)) {
    const std::string to = type_of(c.op.to);
    f << "  %c = " << o << " " << t << " " << a << " to " << to << "\n";
    if (c.op.to == 64) {
      f << "  ret i64 %c\n}\n";
    } else {
      f << "  %r = zext " << to << " %c to i64\n  ret i64 %r\n}\n";
    }
  } else if (o == "icmp") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    f << "  %r = zext i1 %c to i64\n  ret i64 %r\n}\n";
  } else if (o == "br") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    f << "  br i1 %c, label %yes, label %no\nyes:\n  ret i64 1\nno:\n  ret i64 0\n}\n";
  } else if (o == "br_far") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    f << "  br i1 %c, label %yes, label %no\nno:\n  ret i64 0\nyes:\n  ret i64 1\n}\n";
  } else if (o == "select") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    f << "  %s = select i1 %c, " << t << " " << a << ", " << t << " " << b << "\n";
    if (width == 64) {
      f << "  ret i64 %s\n}\n";
    } else {
      f << "  %r = zext " << t << " %s to i64\n  ret i64 %r\n}\n";
    }
  } else if (o == "br_or" || o == "br_and") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    if (o == "br_or") {
      f << "  %d = icmp eq " << t << " " << b << ", 0\n  %l = or i1 %c, %d\n";
    } else {
      f << "  %d = icmp ne " << t << " " << a << ", 0\n  %l = select i1 %c, i1 %d, i1 false\n";
    }
    f << "  br i1 %l, label %yes, label %no\nyes:\n  ret i64 1\nno:\n  ret i64 0\n}\n";
  } else if (o == "select_nor") {
    f << "  %c = icmp " << c.op.predicate << " " << t << " " << a << ", " << b << "\n";
    f << "  %d = icmp eq " << t << " " << b << ", 0\n  %l = select i1 %c, i1 true, i1 %d\n";
    f << "  %n = xor i1 %l, true\n  %s = select i1 %n, " << t << " " << a << ", " << t << " " << b << "\n";
    if (width == 64) {
      f << "  ret i64 %s\n}\n";
    } else {
      f << "  %r = zext " << t << " %s to i64\n  ret i64 %r\n}\n";
    }
  } else if (o == "select_far") {
    f << "  %p = alloca " << t << "\n  store " << t << " " << a << ", " << t << "* %p\n";
    f << "  %l = load " << t << ", " << t << "* %p\n";
    f << "  %c = icmp " << c.op.predicate << " " << t << " %l, " << b << "\n";
    f << "  store " << t << " " << b << ", " << t << "* %p\n";
    f << "  %s = select i1 %c, " << t << " " << a << ", " << t << " " << b << "\n";
    f << "  %s2 = select i1 %c, " << t << " " << b << ", " << t << " " << a << "\n";
    f << "  %d = sub " << t << " %s, %s2\n";
    if (width == 64) {
      f << "  ret i64 %d\n}\n";
    } else {
      f << "  %r = zext " << t << " %d to i64\n  ret i64 %r\n}\n";
    }
  } else if (is_narrow(o)) {
    // Each variable operand made narrow as the case says; a constant as it is.
    auto make = [&](const std::string& v, const std::string& how, const std::string& name) {
      if (how.empty()) return v;
      if (how == "and16") {
        f << "  " << name << " = and " << t << " " << v << ", 65535\n";
      } else if (how == "lshr16") {
        f << "  " << name << " = lshr " << t << " " << v << ", 16\n";
      } else {
        const std::string from = how == "zext32" ? "i32" : "i16";
        f << "  " << name << "n = trunc " << t << " " << v << " to " << from << "\n";
        f << "  " << name << " = zext " << from << " " << name << "n to " << t << "\n";
      }
      return name;
    };
    std::string l = make(a, c.op.left, "%na");
    const std::string r = make(b, c.op.right, "%nb");
    if (c.op.slot) {
      f << "  %p = alloca " << t << "\n  store " << t << " " << l << ", " << t << "* %p\n  br label %next\nnext:\n";
      if (c.op.overwritten) {
        f << "  %q = getelementptr " << t << ", " << t << "* %p, i16 0\n";
        f << "  store " << t << " " << a << ", " << t << "* %q\n";
      }
      f << "  %l = load " << t << ", " << t << "* %p\n";
      l = "%l";
    }
    f << "  %s = " << o.substr(0, o.find('_')) << " " << t << " " << l << ", " << r << "\n";
    if (width == 64) {
      f << "  ret i64 %s\n}\n";
    } else {
      f << "  %r = zext " << t << " %s to i64\n  ret i64 %r\n}\n";
    }
  } else if (o == "select_i1") {
    f << "  %s = select i1 " << a << ", i64 %x, i64 %y\n  ret i64 %s\n}\n";
  } else if (o == "br_i1") {
    f << "  br i1 " << a << ", label %yes, label %no\nyes:\n  ret i64 1\nno:\n  ret i64 0\n}\n";
  } else {
    if (is_min_max(c.op)) {
      f << "  %s = call " << t << " @llvm." << o << "." << t << "(" << t << " " << a << ", " << t << " " << b << ")\n";
    } else {
      f << "  %s = " << o << " " << t << " " << a << ", " << b << "\n";
    }
    if (width == 64) {
      f << "  ret i64 %s\n}\n";
    } else {
      f << "  %r = zext " << t << " %s to i64\n  ret i64 %r\n}\n";
    }
  }
  return f.str();
}

// Operands: 0, 1, 2, the maximum, the minimum, -1 and a mixed pattern whose
// 16-bit words include zeros; the constants are some of them; shift counts
// their own list.
std::vector<uint64_t> operand_values(unsigned width) {
  if (width == 1) return {0, 1, 2, 3};
  const uint64_t m = mask_of(width);
  const uint64_t minimum = uint64_t(1) << (width - 1);
  const uint64_t mixed = width == 8 ? 0x5A : width == 16 ? 0x5A01 : width == 32 ? 0x00015A00 : 0x80000001005A0000;
  return {0, 1, 2, minimum - 1, minimum, m, mixed};
}

constexpr unsigned VALUE_COUNT_MAX = 32;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ir86_case_table WIDTH CASES.ll EXPECTED.txt\n");
    return 2;
  }
  const unsigned width = unsigned(std::atoi(argv[1]));
  std::vector<uint64_t> values = operand_values(width);
  const unsigned operand_count = unsigned(values.size());
  std::vector<unsigned> shift_counts;
  for (uint64_t s : {0u, 1u, 2u, 3u, 7u, 8u, 11u, 15u, 16u, 17u, 31u, 32u, 48u, 63u}) {
    if (s < width) {
      shift_counts.push_back(unsigned(values.size()));
      values.push_back(s);
    }
  }
  if (values.size() > VALUE_COUNT_MAX) return 2;
  // The constants: 0, 1, -1, the minimum and the mixed pattern (at i1: both).
  const std::vector<unsigned> all_constants =
      width == 1 ? std::vector<unsigned>{0, 1} : std::vector<unsigned>{0, 1, 5, 4, 6};

  std::vector<Case> cases;
  for (const Operation& op : operations(width)) {
    std::string base = op.opcode + (op.predicate.empty() ? "" : " " + op.predicate) + " " + type_of(width);
    if (is_narrow(op.opcode)) {
      base += " " + (op.left.empty() ? std::string("x") : op.left) + (op.slot ? " slot" : "") + (op.overwritten ? " overwritten" : "") + " " +
              (op.right.empty() ? std::string("y") : op.right);
    }
    if (is_cast(op)) base += " to " + type_of(op.to);
    const bool shift = is_shift(op);
    std::vector<unsigned> rights;
    for (unsigned i = 0; i < operand_count; ++i) rights.push_back(i);
    if (shift) rights = shift_counts;
    if (is_cast(op)) rights = {0};  // one operand: the second of each pair is not read
    Case both{base, op, Form::both_variable, 0, {}};
    for (unsigned i = 0; i < operand_count; ++i) {
      for (unsigned j : rights) both.pairs.push_back({i, j});
    }
    cases.push_back(both);
    // A branch's compare is icmp's, its forms covered there; a select's
    // constant forms load the chosen value with the flags kept, so 0 and the
    // pattern with zero words are the constants that matter.
    if (op.opcode == "br" || op.opcode == "br_far") continue;
    const bool select = op.opcode == "select" || op.opcode == "select_far" || op.opcode == "select_nor" ||
                        op.opcode == "br_or" || op.opcode == "br_and";
    const std::vector<unsigned> constants = select ? std::vector<unsigned>{0, 6} : all_constants;
    const std::vector<unsigned> right_constants =
        shift ? shift_counts : constants;  // a constant count of every kind: by words, bits or both
    for (unsigned k : is_cast(op) ? std::vector<unsigned>{} : right_constants) {
      Case c{base + " x, " + literal(values[k], width), op, Form::constant_right, k, {}};
      for (unsigned i = 0; i < operand_count; ++i) c.pairs.push_back({i, k});
      cases.push_back(c);
    }
    for (unsigned k : constants) {
      Case c{base + " " + literal(values[k], width) + ", x", op, Form::constant_left, k, {}};
      for (unsigned j : rights) c.pairs.push_back({k, j});
      cases.push_back(c);
    }
  }

  std::ofstream ll(argv[2]);
  std::ofstream expected(argv[3]);
  ll << "; The translator's cases at i" << width << ", written by ir86_case_table.\n"
     << "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
     << "target triple = \"msp430\"\n\n"
     << "%struct.case = type { i8*, i64 (i64, i64)*, i16, i8*, i16 }\n\n";
  ll << "@values = internal constant [" << values.size() << " x i64] [";
  for (size_t i = 0; i < values.size(); ++i) ll << (i ? ", " : "") << "i64 " << int64_t(values[i]);
  ll << "]\n";
  for (size_t k = 0; k < cases.size(); ++k) {
    Case& c = cases[k];
    // Undefined results leave the table.
    std::vector<std::pair<unsigned, unsigned>> kept;
    std::string line = c.name;
    for (auto [i, j] : c.pairs) {
      uint64_t r = 0;
      if (!meaning(c.op, values[i], values[j], width, r)) continue;
      kept.push_back({i, j});
      line += " " + hex(r, digits_of(c.op, width));
    }
    c.pairs = kept;
    expected << line << "\n";
    ll << "@name" << k << " = private constant [" << c.name.size() + 1 << " x i8] c\"" << c.name << "\\00\"\n";
    ll << "@pairs" << k << " = private constant [" << 2 * c.pairs.size() << " x i8] [";
    for (size_t p = 0; p < c.pairs.size(); ++p) {
      ll << (p ? ", " : "") << "i8 " << c.pairs[p].first << ", i8 " << c.pairs[p].second;
    }
    ll << "]\n";
  }
  ll << "@cases = internal constant [" << cases.size() << " x %struct.case] [";
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    ll << (k ? ",\n  " : "\n  ") << "%struct.case { i8* getelementptr inbounds ([" << c.name.size() + 1 << " x i8], ["
       << c.name.size() + 1 << " x i8]* @name" << k << ", i16 0, i16 0), i64 (i64, i64)* @case" << k << ", i16 "
       << c.pairs.size() << ", i8* getelementptr inbounds ([" << 2 * c.pairs.size() << " x i8], ["
       << 2 * c.pairs.size() << " x i8]* @pairs" << k << ", i16 0, i16 0), i16 " << digits_of(c.op, width) << " }";
  }
  ll << "\n]\n\n";
  for (size_t k = 0; k < cases.size(); ++k) ll << function_text(cases[k], unsigned(k), width, values) << "\n";

  // test_main: for each case its name, then each pair's result.
  const std::string count = std::to_string(cases.size());
  ll << "define i16 @test_main() {\n"
        "entry:\n"
        "  %k = alloca i16, align 2\n"
        "  %p = alloca i16, align 2\n"
        "  store i16 0, i16* %k, align 2\n"
        "  br label %case_loop\n"
        "case_loop:\n"
        "  %kv = load i16, i16* %k, align 2\n"
        "  %more = icmp ult i16 %kv, " << count << "\n"
        "  br i1 %more, label %case_body, label %done\n"
        "case_body:\n"
        "  %namep = getelementptr inbounds [" << count << " x %struct.case], [" << count
     << " x %struct.case]* @cases, i16 0, i16 %kv, i32 0\n"
        "  %name = load i8*, i8** %namep, align 2\n"
        "  call void @_Z8out_textPKc(i8* %name)\n"
        "  %fnp = getelementptr inbounds [" << count << " x %struct.case], [" << count
     << " x %struct.case]* @cases, i16 0, i16 %kv, i32 1\n"
        "  %fn = load i64 (i64, i64)*, i64 (i64, i64)** %fnp, align 2\n"
        "  %np = getelementptr inbounds [" << count << " x %struct.case], [" << count
     << " x %struct.case]* @cases, i16 0, i16 %kv, i32 2\n"
        "  %n = load i16, i16* %np, align 2\n"
        "  %pp = getelementptr inbounds [" << count << " x %struct.case], [" << count
     << " x %struct.case]* @cases, i16 0, i16 %kv, i32 3\n"
        "  %pairs = load i8*, i8** %pp, align 2\n"
        "  %dp = getelementptr inbounds [" << count << " x %struct.case], [" << count
     << " x %struct.case]* @cases, i16 0, i16 %kv, i32 4\n"
        "  %dw = load i16, i16* %dp, align 2\n"
        "  %digits = trunc i16 %dw to i8\n"
        "  store i16 0, i16* %p, align 2\n"
        "  br label %pair_loop\n"
        "pair_loop:\n"
        "  %pv = load i16, i16* %p, align 2\n"
        "  %more2 = icmp ult i16 %pv, %n\n"
        "  br i1 %more2, label %pair_body, label %case_end\n"
        "pair_body:\n"
        "  %i0 = shl i16 %pv, 1\n"
        "  %xip = getelementptr inbounds i8, i8* %pairs, i16 %i0\n"
        "  %xi8 = load i8, i8* %xip, align 1\n"
        "  %xi = zext i8 %xi8 to i16\n"
        "  %i1 = add i16 %i0, 1\n"
        "  %yip = getelementptr inbounds i8, i8* %pairs, i16 %i1\n"
        "  %yi8 = load i8, i8* %yip, align 1\n"
        "  %yi = zext i8 %yi8 to i16\n"
        "  %xp = getelementptr inbounds [" << values.size() << " x i64], [" << values.size()
     << " x i64]* @values, i16 0, i16 %xi\n"
        "  %x = load i64, i64* %xp, align 2\n"
        "  %yp = getelementptr inbounds [" << values.size() << " x i64], [" << values.size()
     << " x i64]* @values, i16 0, i16 %yi\n"
        "  %y = load i64, i64* %yp, align 2\n"
        "  %r = call i64 %fn(i64 %x, i64 %y)\n"
        "  call void @_Z8out_charc(i8 signext 32)\n"
        "  call void @_Z7out_hexyh(i64 %r, i8 zeroext %digits)\n"
        "  %pn = add i16 %pv, 1\n"
        "  store i16 %pn, i16* %p, align 2\n"
        "  br label %pair_loop\n"
        "case_end:\n"
        "  call void @_Z8out_charc(i8 signext 10)\n"
        "  %kn = add i16 %kv, 1\n"
        "  store i16 %kn, i16* %k, align 2\n"
        "  br label %case_loop\n"
        "done:\n"
        "  call void @_Z9out_flushv()\n"
        "  ret i16 0\n"
        "}\n\n"
        "declare void @_Z8out_textPKc(i8*)\n"
        "declare void @_Z8out_charc(i8 signext)\n"
        "declare void @_Z7out_hexyh(i64, i8 zeroext)\n"
        "declare void @_Z9out_flushv()\n";
  if (width > 1) {
    const std::string t = type_of(width);
    for (const char* o : MIN_MAX) ll << "declare " << t << " @llvm." << o << "." << t << "(" << t << ", " << t << ")\n";
  }
  return ll && expected ? 0 : 2;
}
