// RASTIMER.COM as the checks see it: the symbols the build listed and the
// instructions of its code, as objdump decodes them for a 16-bit x86.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Symbol {
  std::string name;  // demangled: "line_span(AdapterKind, unsigned short*)"
  uint32_t address;
  uint32_t size;  // 0 for labels
};

struct Instruction {
  uint32_t address;
  uint32_t length;
  std::string mnemonic;  // "in", "test", "je", "calll", ...
  std::string operands;  // AT&T order: "(%dx),%al"
  std::string text() const { return mnemonic + (operands.empty() ? "" : " " + operands); }
};

// The symbols of an `nm -n -S -C` listing.
std::vector<Symbol> read_symbols(const std::string& path);
// The symbol whose name starts with the text (a function's name and its
// opening parenthesis, for example); none when no symbol or several match.
std::optional<Symbol> find_symbol(const std::vector<Symbol>& symbols, const std::string& start);

// The code from 0x100 up to code_end, decoded by objdump as 16-bit code,
// keyed by address.
std::map<uint32_t, Instruction> disassemble(const std::string& objdump, const std::string& com,
                                            uint32_t code_end);

// The output of a shell command, and its exit status.
struct CommandResult {
  std::string output;
  int status;
};
CommandResult run_command(const std::string& command);
