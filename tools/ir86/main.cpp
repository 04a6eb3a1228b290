// ir86: translates a normalised LLVM IR module (text) into NASM source for
// an 8086 in the tiny model.
//
//   ir86 INPUT.ll -o OUTPUT.asm [--assembly FILE.asm]...
//
// The --assembly files are every hand-written file assembled with the
// output: a function of the module that none of them names, called only
// directly, takes its arguments off the stack itself (RET N).
//
// Exit status 0 on success; 1 when the input holds an instruction, a type or
// a form this translator does not handle (the message names it and its
// line); 2 for a bad command line or a file that cannot be read or written.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

#include "calls.h"
#include "ir.h"

int main(int argc, char** argv) {
  std::string input;
  std::string output;
  std::vector<std::string> assembly_files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--assembly" && i + 1 < argc) {
      assembly_files.push_back(argv[++i]);
    } else if (input.empty() && arg[0] != '-') {
      input = arg;
    } else {
      input.clear();
      break;
    }
  }
  if (input.empty() || output.empty()) {
    std::cerr << "usage: ir86 INPUT.ll -o OUTPUT.asm [--assembly FILE.asm]...\n";
    return 2;
  }
  // The names the hand-written files use: the functions they may call keep
  // the caller's rule for arguments.
  std::set<std::string> hand_written;
  for (const std::string& file : assembly_files) {
    std::ifstream source(file, std::ios::binary);
    if (!source) {
      std::cerr << "ir86: cannot read " << file << "\n";
      return 2;
    }
    std::ostringstream text;
    text << source.rdbuf();
    std::set<std::string> names = ir86::names_in_assembly(text.str());
    hand_written.insert(names.begin(), names.end());
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << "ir86: cannot read " << input << "\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string assembly;
  try {
    assembly = ir86::translate(ir86::parse_module(text.str()), assembly_files.empty() ? nullptr : &hand_written);
  } catch (const ir86::Refusal& refusal) {
    std::cerr << "ir86: " << input << ": " << refusal.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ir86: " << input << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(output, std::ios::binary);
  out << assembly;
  if (!out) {
    std::cerr << "ir86: cannot write " << output << "\n";
    return 2;
  }
  return 0;
}
