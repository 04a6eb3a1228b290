// Control flow through decoded 16-bit code: the shape of a polling loop, and
// the first port access on each path that leaves it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com_image.h"

using Code = std::map<uint32_t, Instruction>;

bool is_status_read(const Instruction& instruction);  // in (%dx),%al
bool is_port_access(const Instruction& instruction);

// The shortest way from the instruction at start back to it, following
// fall-through and direct jumps; empty when there is none within limit
// instructions.
std::vector<Instruction> shortest_cycle(const Code& code, uint32_t start, size_t limit);

// Direct call targets of the code from address to address + size.
std::vector<uint32_t> call_targets(const Code& code, uint32_t address, uint32_t size);

// A function's place in the image, to return from it to its callers.
struct Function {
  uint32_t address;
  uint32_t size;
};

// The first port access on a path, with what the path knows of AL there.
struct FirstAccess {
  std::vector<Instruction> path;  // from the start up to and including the access
  std::optional<uint8_t> al;
  std::string problem;  // set when the path could not be followed
};

// Follows execution from start up to the first port access of every path.
// A conditional branch goes the one way the path decides where the zero flag
// is known (a register tested against itself after a constant was loaded),
// and both ways otherwise; a return with no call on the path goes back to
// each call of the function that holds it, made from within callers.
std::vector<FirstAccess> first_port_accesses(const Code& code, uint32_t start,
                                             const std::vector<Function>& functions,
                                             const std::vector<Function>& callers);
