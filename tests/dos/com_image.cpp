#include "com_image.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::vector<Symbol> read_symbols(const std::string& path) {
  std::vector<Symbol> symbols;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // "0000044b 0000002d t name", or "00000100 T name" for a label.
    bool sized = line.size() > 20 && line[8] == ' ' && line[17] == ' ' && line[19] == ' ';
    size_t type_at = sized ? 18 : 9;
    if (line.size() < type_at + 3 || line[type_at - 1] != ' ' || line[type_at + 1] != ' ') continue;
    Symbol symbol{};
    symbol.address = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    symbol.size = sized ? static_cast<uint32_t>(std::stoul(line.substr(9, 8), nullptr, 16)) : 0;
    symbol.name = line.substr(type_at + 2);
    symbols.push_back(symbol);
  }
  return symbols;
}

std::optional<Symbol> find_symbol(const std::vector<Symbol>& symbols, const std::string& start) {
  std::optional<Symbol> found;
  for (const Symbol& symbol : symbols) {
    bool match = symbol.name.rfind(start, 0) == 0 ||
                 symbol.name.rfind("(anonymous namespace)::" + start, 0) == 0;
    if (!match) continue;
    if (found) return std::nullopt;
    found = symbol;
  }
  return found;
}

CommandResult run_command(const std::string& command) {
  CommandResult result{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::map<uint32_t, Instruction> disassemble(const std::string& objdump, const std::string& com,
                                            uint32_t code_end) {
  std::ostringstream command;
  command << objdump << " -D -b binary -m i8086 --adjust-vma=0x100 --start-address=0x100"
          << " --stop-address=0x" << std::hex << code_end << " '" << com << "'";
  CommandResult dump = run_command(command.str());
  std::map<uint32_t, Instruction> code;
  if (dump.status != 0) return code;

  std::istringstream lines(dump.output);
  std::string line;
  Instruction* last = nullptr;
  while (std::getline(lines, line)) {
    // "     4c2:\tec                   \tin     (%dx),%al"; a long instruction
    // continues on a line with only its address and more bytes.
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    std::string address = line.substr(0, colon);
    if (address.find_first_not_of(" 0123456789abcdef") != std::string::npos) continue;
    std::string rest = line.substr(colon + 2);
    size_t tab = rest.find('\t');
    std::string bytes = rest.substr(0, tab);
    std::istringstream byte_fields(bytes);
    uint32_t length = 0;
    for (std::string byte; byte_fields >> byte;) ++length;
    if (tab == std::string::npos) {
      if (last != nullptr) last->length += length;
      continue;
    }
    std::istringstream text(rest.substr(tab + 1));
    Instruction instruction{};
    instruction.address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    instruction.length = length;
    text >> instruction.mnemonic;
    // Prefixes that objdump shows as words stay with the mnemonic.
    while (instruction.mnemonic == "addr32" || instruction.mnemonic == "data32" ||
           instruction.mnemonic == "rep" || instruction.mnemonic == "repz" ||
           instruction.mnemonic == "repnz" || instruction.mnemonic == "lock") {
      std::string next;
      if (!(text >> next)) break;
      instruction.mnemonic += " " + next;
    }
    std::getline(text, instruction.operands);
    size_t first = instruction.operands.find_first_not_of(' ');
    instruction.operands = first == std::string::npos ? "" : instruction.operands.substr(first);
    auto placed = code.emplace(instruction.address, instruction);
    last = &placed.first->second;
  }
  return code;
}
