// Every instruction QEMU executed in given ranges of linear addresses, told
// 8086 or not. QEMU logs each block it translates (-d in_asm) with linear
// addresses and the instructions' bytes, one a line.
#pragma once

#include <string>
#include <vector>

struct AddressRange {
  unsigned long first;
  unsigned long end;  // just past the last
};

struct InAsmScan {
  std::vector<unsigned long> instructions;  // in each range, in its order
  std::vector<std::string> refused;         // lines with an instruction no 8086 has
};

// The instructions of the log at `path` in `ranges`: after the prefixes an
// 8086 knows (segment, LOCK, REP), no operand- or address-size prefix, no
// 0Fh opcode, none of 60h-6Fh, C0h, C1h, C8h, C9h.
InAsmScan scan_in_asm(const std::string& path, const std::vector<AddressRange>& ranges);
