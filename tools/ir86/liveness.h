// Which places (registers, or slots the caller numbers after them) hold a
// value some later instruction reads, after each instruction of one
// function's code.
#pragma once

#include <cstdint>
#include <vector>

#include "machine.h"

namespace ir86 {

// A set of places: bit i is place i.
struct Places {
  std::vector<uint64_t> words;

  explicit Places(size_t count = 0) : words((count + 63) / 64, 0) {}
  bool has(size_t i) const { return (words[i / 64] >> (i % 64) & 1) != 0; }
  void add(size_t i) { words[i / 64] |= uint64_t(1) << (i % 64); }
  void remove(size_t i) { words[i / 64] &= ~(uint64_t(1) << (i % 64)); }
  // Adds every place of o; whether that changed anything.
  bool merge(const Places& o) {
    bool changed = false;
    for (size_t k = 0; k < words.size(); ++k) {
      uint64_t w = words[k] | o.words[k];
      changed = changed || w != words[k];
      words[k] = w;
    }
    return changed;
  }
};

// What one instruction reads and writes.
struct Access {
  Places read;
  Places written;
};

// The places live after each instruction, from what each reads and writes
// and where control goes (successors() in machine.h).
std::vector<Places> live_after(const Code& code, const std::vector<Access>& access, size_t places);

// The word registers' accesses alone (places 0 to 7, as Reg numbers them).
std::vector<Access> register_access(const Code& code);

}  // namespace ir86
