// The machine that the simulated PC's body of the hardware operations
// (src/hw/sim) talks to. A run attaches one for its length.
#pragma once

#include "sim/machine.h"

namespace sim {

// nullptr: none (every hardware operation then throws Fault).
void attach(Machine* machine);
Machine* attached();

// Attaches a machine for the scope's length, and detaches it however the
// scope is left, a thrown Fault included.
class ScopedAttach {
 public:
  explicit ScopedAttach(Machine& machine) : previous_(attached()) { attach(&machine); }
  ~ScopedAttach() { attach(previous_); }
  ScopedAttach(const ScopedAttach&) = delete;
  ScopedAttach& operator=(const ScopedAttach&) = delete;

 private:
  Machine* previous_;
};

}  // namespace sim
