#include "code_paths.h"

#include <array>
#include <deque>

namespace {

bool is_conditional_jump(const std::string& m) {
  return m.size() >= 2 && m[0] == 'j' && m != "jmp" && m != "jmpw" && m != "jmpl";
}

bool is_jump(const std::string& m) { return m == "jmp" || m == "jmpw" || m == "jmpl"; }

bool is_call(const std::string& m) { return m == "call" || m == "callw" || m == "calll"; }

bool is_return(const std::string& m) { return m == "ret" || m == "retw" || m == "retl"; }

// The target of a direct branch ("0x4d1"); none for an indirect one.
std::optional<uint32_t> direct_target(const Instruction& instruction) {
  const std::string& operands = instruction.operands;
  if (operands.rfind("0x", 0) != 0) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(operands, nullptr, 16));
}

std::vector<uint32_t> successors(const Instruction& instruction) {
  std::vector<uint32_t> next;
  const std::string& m = instruction.mnemonic;
  if (is_return(m) || m == "iret" || m == "hlt") return next;
  if (is_jump(m) || is_conditional_jump(m)) {
    if (auto target = direct_target(instruction)) next.push_back(*target);
    if (is_jump(m)) return next;
  }
  next.push_back(instruction.address + instruction.length);
  return next;
}

// The low byte of the general registers a, b, c and d, as far as the path
// knows it, and the zero flag.
struct Known {
  std::array<std::optional<uint8_t>, 4> low;
  std::optional<bool> zero;
};

// 0 to 3 for a, b, c, d in any width ("%al", "%ax", "%eax"); -1 otherwise.
int register_family(const std::string& operand) {
  static const std::array<std::array<const char*, 3>, 4> names{{{"%al", "%ax", "%eax"},
                                                                {"%bl", "%bx", "%ebx"},
                                                                {"%cl", "%cx", "%ecx"},
                                                                {"%dl", "%dx", "%edx"}}};
  for (int family = 0; family < 4; ++family) {
    for (const char* name : names[family]) {
      if (operand == name) return family;
    }
  }
  return -1;
}

bool is_byte_register(const std::string& operand) {
  return operand.size() == 3 && operand[0] == '%' && operand[2] == 'l';
}

// Updates what is known after an instruction that neither branches nor
// accesses a port.
void step(Known& known, const Instruction& instruction) {
  const std::string& m = instruction.mnemonic;
  std::string source, destination = instruction.operands;
  size_t comma = instruction.operands.rfind(',');
  if (comma != std::string::npos) {
    source = instruction.operands.substr(0, comma);
    destination = instruction.operands.substr(comma + 1);
  }
  int to = register_family(destination);
  int from = register_family(source);
  bool keeps_flags = m.rfind("mov", 0) == 0 || m.rfind("push", 0) == 0 || m.rfind("pop", 0) == 0 ||
                     m.rfind("lea", 0) == 0 || m == "cli" || m == "sti";

  if (m.rfind("xor", 0) == 0 && to >= 0 && from == to) {
    known.low[to] = 0;
    known.zero = true;
    return;
  }
  if (m == "test" && from >= 0 && from == to && is_byte_register(source)) {
    known.zero = known.low[from] ? std::optional<bool>(*known.low[from] == 0) : std::nullopt;
    return;
  }
  if (!keeps_flags) known.zero.reset();
  if (to < 0 || m.rfind("push", 0) == 0) return;
  if (m.rfind("mov", 0) == 0 && source.rfind("$0x", 0) == 0) {
    known.low[to] = static_cast<uint8_t>(std::stoul(source.substr(1), nullptr, 16));
  } else if (m.rfind("mov", 0) == 0 && from >= 0) {
    known.low[to] = known.low[from];
  } else {
    known.low[to].reset();
  }
}

std::optional<Function> holder(const std::vector<Function>& functions, uint32_t address) {
  for (const Function& f : functions) {
    if (address >= f.address && address < f.address + f.size) return f;
  }
  return std::nullopt;
}

struct Walker {
  uint32_t pc;
  Known known;
  std::vector<uint32_t> returns;  // return addresses of calls made on the path
  std::vector<Instruction> path;
};

}  // namespace

bool is_status_read(const Instruction& instruction) {
  return instruction.mnemonic == "in" && instruction.operands == "(%dx),%al";
}

bool is_port_access(const Instruction& instruction) {
  const std::string& m = instruction.mnemonic;
  return m == "in" || m == "out" || m.rfind("ins", 0) == 0 || m.rfind("outs", 0) == 0;
}

std::vector<Instruction> shortest_cycle(const Code& code, uint32_t start, size_t limit) {
  // Breadth first over paths, so the first one back at start is the shortest.
  std::deque<std::vector<uint32_t>> paths{{start}};
  while (!paths.empty()) {
    std::vector<uint32_t> path = paths.front();
    paths.pop_front();
    auto at = code.find(path.back());
    if (at == code.end() || path.size() > limit) continue;
    for (uint32_t next : successors(at->second)) {
      if (next == start) {
        std::vector<Instruction> cycle;
        for (uint32_t address : path) cycle.push_back(code.at(address));
        return cycle;
      }
      std::vector<uint32_t> longer = path;
      longer.push_back(next);
      paths.push_back(longer);
    }
  }
  return {};
}

std::vector<uint32_t> call_targets(const Code& code, uint32_t address, uint32_t size) {
  std::vector<uint32_t> targets;
  for (auto it = code.lower_bound(address); it != code.end() && it->first < address + size; ++it) {
    if (!is_call(it->second.mnemonic)) continue;
    if (auto target = direct_target(it->second)) targets.push_back(*target);
  }
  return targets;
}

std::vector<FirstAccess> first_port_accesses(const Code& code, uint32_t start,
                                             const std::vector<Function>& functions,
                                             const std::vector<Function>& callers) {
  constexpr size_t STEP_LIMIT = 200;
  std::vector<FirstAccess> found;
  std::deque<Walker> walkers{{start, {}, {}, {}}};
  auto fail = [&found](const Walker& w, const std::string& why) {
    found.push_back({w.path, w.known.low[0], why});
  };
  while (!walkers.empty()) {
    Walker w = walkers.front();
    walkers.pop_front();
    auto at = code.find(w.pc);
    if (at == code.end()) {
      fail(w, "no instruction decoded at this address");
      continue;
    }
    const Instruction& instruction = at->second;
    w.path.push_back(instruction);
    const std::string& m = instruction.mnemonic;
    if (w.path.size() > STEP_LIMIT) {
      fail(w, "no port access within the step limit");
    } else if (is_port_access(instruction)) {
      found.push_back({w.path, w.known.low[0], ""});
    } else if (m.rfind("int", 0) == 0) {
      fail(w, "an interrupt call on the path");
    } else if (is_call(m)) {
      auto target = direct_target(instruction);
      if (!target) {
        fail(w, "an indirect call on the path");
        continue;
      }
      w.returns.push_back(instruction.address + instruction.length);
      w.pc = *target;
      walkers.push_back(w);
    } else if (is_return(m)) {
      if (!w.returns.empty()) {
        w.pc = w.returns.back();
        w.returns.pop_back();
        walkers.push_back(w);
        continue;
      }
      auto function = holder(functions, instruction.address);
      if (!function) {
        fail(w, "a return from code outside the known functions");
        continue;
      }
      bool any = false;
      for (const Function& caller : callers) {
        for (auto it = code.lower_bound(caller.address);
             it != code.end() && it->first < caller.address + caller.size; ++it) {
          if (!is_call(it->second.mnemonic) || direct_target(it->second) != function->address)
            continue;
          Walker back = w;
          back.pc = it->first + it->second.length;
          walkers.push_back(back);
          any = true;
        }
      }
      if (!any) fail(w, "a return to no known caller");
    } else if (is_conditional_jump(m)) {
      auto target = direct_target(instruction);
      if (!target) {
        fail(w, "an indirect branch on the path");
        continue;
      }
      bool on_zero = m == "je" || m == "jz";
      bool on_not_zero = m == "jne" || m == "jnz";
      uint32_t fall = instruction.address + instruction.length;
      if ((on_zero || on_not_zero) && w.known.zero) {
        w.pc = *w.known.zero == on_zero ? *target : fall;
        walkers.push_back(w);
        continue;
      }
      // Not known here (a loop count, say): both ways are possible.
      Walker taken = w;
      taken.pc = *target;
      walkers.push_back(taken);
      w.pc = fall;
      walkers.push_back(w);
    } else if (is_jump(m)) {
      auto target = direct_target(instruction);
      if (!target) {
        fail(w, "an indirect jump on the path");
        continue;
      }
      w.pc = *target;
      walkers.push_back(w);
    } else {
      step(w.known, instruction);
      w.pc = instruction.address + instruction.length;
      walkers.push_back(w);
    }
  }
  return found;
}
