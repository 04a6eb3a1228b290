#include "in_asm_scan.h"

#include <fstream>
#include <set>
#include <sstream>

InAsmScan scan_in_asm(const std::string& path, const std::vector<AddressRange>& ranges) {
  static const std::set<unsigned> prefixes = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3};
  InAsmScan scan;
  scan.instructions.assign(ranges.size(), 0);
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0x", 0) != 0) continue;
    const std::size_t colon = line.find(":  ");
    if (colon == std::string::npos) continue;
    const unsigned long address = std::stoul(line.substr(2, colon - 2), nullptr, 16);
    std::size_t range = 0;
    while (range < ranges.size() && (address < ranges[range].first || address >= ranges[range].end)) ++range;
    if (range == ranges.size()) continue;
    const std::string bytes = line.substr(colon + 3, line.find("  ", colon + 3) - (colon + 3));
    std::istringstream byte_text(bytes);
    std::vector<unsigned> code;
    for (std::string b; byte_text >> b;) code.push_back(static_cast<unsigned>(std::stoul(b, nullptr, 16)));
    ++scan.instructions[range];
    std::size_t at = 0;
    while (at < code.size() && prefixes.count(code[at]) != 0) ++at;
    if (at == code.size()) {
      scan.refused.push_back(line);
      continue;
    }
    const unsigned opcode = code[at];
    if (opcode == 0x0F || (opcode >= 0x60 && opcode <= 0x6F) || opcode == 0xC0 || opcode == 0xC1 ||
        opcode == 0xC8 || opcode == 0xC9) {
      scan.refused.push_back(line);
    }
  }
  return scan;
}
