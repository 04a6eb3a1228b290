// Two passes over the naive code of one function:
//
// 1. Register mirrors. After `mov word X, R` or `mov R, X` the register R
//    holds what the memory X holds, until R, X or a word that shares a
//    byte with X is written: a later
//    `mov R2, X` becomes `mov R2, R`, or goes when R2 is R. X is a slot off
//    BP or a global (never an address in BX, which changes). Any label ends
//    what is known, and so does a write through a pointer or a call, except
//    for the block slots, whose address is never taken.
// 2. Dead stores. A store into a block slot that no later line of its block
//    reads goes.
#include "peephole.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace ir86 {

namespace {

struct Line {
  std::string mnemonic;
  std::string first;   // the first operand, as written
  std::string second;  // the second operand, or empty
};

Line split(const std::string& text) {
  Line l;
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return l;
  size_t space = text.find(' ', start);
  l.mnemonic = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
  if (space == std::string::npos) return l;
  std::string rest = text.substr(space + 1);
  size_t comma = rest.find(", ");
  l.first = rest.substr(0, comma);
  if (comma != std::string::npos) l.second = rest.substr(comma + 2);
  return l;
}

// "word [bp-4]" and "[bp-4]" name the same memory.
std::string without_size(const std::string& operand) {
  for (const char* size : {"word ", "byte "}) {
    if (operand.rfind(size, 0) == 0) return operand.substr(std::string(size).size());
  }
  return operand;
}

bool is_word_register(const std::string& r) { return r == "ax" || r == "bx" || r == "cx" || r == "dx"; }

// The word register that an operand writes into, or "" when it is none of the four.
std::string written_register(const std::string& operand) {
  if (is_word_register(operand)) return operand;
  if (operand.size() == 2 && (operand[1] == 'l' || operand[1] == 'h') &&
      (operand[0] == 'a' || operand[0] == 'b' || operand[0] == 'c' || operand[0] == 'd')) {
    return std::string(1, operand[0]) + "x";
  }
  return "";
}

// Memory that a mirror may stand for: a slot off BP or a global's bytes.
bool is_fixed_memory(const std::string& operand) {
  return operand.size() > 2 && operand.front() == '[' && operand.back() == ']' && operand.rfind("[bx", 0) != 0;
}

// A fixed memory operand as its base (BP, a symbol, or none for an absolute
// address) and byte offset; false for any other form.
bool base_and_offset(const std::string& operand, std::string& base, long& offset) {
  std::string inner = operand.substr(1, operand.size() - 2);
  size_t sign = inner.find_last_of("+-");
  if (sign == std::string::npos) {
    base.clear();
    sign = 0;
  } else {
    base = inner.substr(0, sign);
  }
  const std::string digits = inner.substr(sign);
  if (digits.empty()) return false;
  char* end = nullptr;
  offset = std::strtol(digits.c_str(), &end, 10);
  return *end == 0;
}

// Whether two word operands share a byte: a word store at [x+2] changes the
// words at [x+1] and [x+3] too. Different symbols, and BP and a symbol, are
// different memory; an absolute address may be any.
bool words_overlap(const std::string& a, const std::string& b) {
  std::string base_a, base_b;
  long offset_a = 0, offset_b = 0;
  if (!base_and_offset(a, base_a, offset_a) || !base_and_offset(b, base_b, offset_b)) return true;
  if (base_a != base_b) return base_a.empty() || base_b.empty();
  return offset_a - offset_b < 2 && offset_b - offset_a < 2;
}

bool is_label(const std::string& line) { return !line.empty() && line.back() == ':'; }

bool is_block_label(const std::string& line) { return is_label(line) && line.rfind(".@", 0) != 0; }

// What each register holds a copy of: one or more memory operands.
class Mirrors {
 public:
  explicit Mirrors(const std::set<std::string>& block_slots) : block_slots_(block_slots) {}

  void clear() { held_.clear(); }
  void forget_register(const std::string& r) { held_.erase(r); }
  // A word written at m: every word that shares a byte with it.
  void forget_memory(const std::string& m) {
    for (auto& [r, memories] : held_) {
      for (auto it = memories.begin(); it != memories.end();) {
        it = words_overlap(*it, m) ? memories.erase(it) : std::next(it);
      }
    }
  }
  // A write through a pointer reaches any memory but a block slot.
  void forget_reachable_memory() {
    for (auto& [r, memories] : held_) {
      for (auto it = memories.begin(); it != memories.end();) {
        it = block_slots_.count(*it) != 0 ? std::next(it) : memories.erase(it);
      }
    }
  }
  void hold(const std::string& r, const std::string& m) { held_[r].insert(m); }
  std::string holding(const std::string& m) const {
    for (const auto& [r, memories] : held_) {
      if (memories.count(m) != 0) return r;
    }
    return "";
  }

 private:
  const std::set<std::string>& block_slots_;
  std::map<std::string, std::set<std::string>> held_;
};

// Instructions that write AX and DX, or more, without naming them.
bool writes_ax_dx(const std::string& m) {
  return m == "mul" || m == "div" || m == "imul" || m == "idiv" || m == "cwd" || m == "cbw";
}

bool reads_only(const std::string& m) { return m == "cmp" || m == "test" || m == "push" || m[0] == 'j'; }

std::vector<std::string> mirror_pass(const std::vector<std::string>& lines, const std::set<std::string>& block_slots) {
  std::vector<std::string> out;
  Mirrors mirrors(block_slots);
  for (const std::string& text : lines) {
    if (is_label(text)) {
      mirrors.clear();
      out.push_back(text);
      continue;
    }
    Line l = split(text);
    std::string first = without_size(l.first);
    std::string second = without_size(l.second);
    if (l.mnemonic == "mov" && is_word_register(first) && is_fixed_memory(second) &&
        l.first.rfind("byte", 0) != 0) {
      std::string r = mirrors.holding(second);
      if (r == first) continue;  // already there
      mirrors.forget_register(first);
      if (!r.empty()) {
        out.push_back("    mov " + first + ", " + r);
      } else {
        out.push_back(text);
      }
      mirrors.hold(first, second);
      continue;
    }
    if (l.mnemonic == "mov" && l.first.rfind("word ", 0) == 0 && is_fixed_memory(first) && is_word_register(second)) {
      mirrors.forget_memory(first);
      mirrors.hold(second, first);
      out.push_back(text);
      continue;
    }
    out.push_back(text);
    if (l.mnemonic == "call" || l.mnemonic == "rep" || l.mnemonic == "xchg" || l.mnemonic == "int") {
      mirrors.clear();
      continue;
    }
    if (writes_ax_dx(l.mnemonic)) {
      mirrors.forget_register("ax");
      mirrors.forget_register("dx");
    }
    if (reads_only(l.mnemonic)) continue;
    std::string r = written_register(first);
    if (!r.empty()) mirrors.forget_register(r);
    if (!first.empty() && first.front() == '[') {
      // A write to memory: a byte store may touch the word slot below it.
      if (is_fixed_memory(first) && l.first.rfind("byte", 0) != 0) {
        mirrors.forget_memory(first);
      } else {
        mirrors.forget_reachable_memory();
        if (is_fixed_memory(first)) mirrors.clear();
      }
    }
  }
  return out;
}

std::vector<std::string> dead_store_pass(const std::vector<std::string>& lines, const std::set<std::string>& block_slots) {
  std::vector<bool> drop(lines.size(), false);
  for (size_t i = lines.size(); i-- > 0;) {
    Line l = split(lines[i]);
    std::string slot = without_size(l.first);
    if (l.mnemonic != "mov" || l.first.rfind("word ", 0) != 0 || block_slots.count(slot) == 0) continue;
    bool read = false;
    for (size_t j = i + 1; j < lines.size() && !is_block_label(lines[j]); ++j) {
      if (!drop[j] && lines[j].find(slot) != std::string::npos) {
        read = true;
        break;
      }
    }
    if (!read) drop[i] = true;
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!drop[i]) out.push_back(lines[i]);
  }
  return out;
}

}  // namespace

std::string peephole(const std::string& text, const std::set<std::string>& block_slots) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  lines = dead_store_pass(mirror_pass(lines, block_slots), block_slots);
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace ir86
