#include "sim/dos_break.h"

#include "sim/attach.h"

namespace sim {

bool dos_break_due(bool to_console) {
  Machine* machine = attached();
  return machine != nullptr && to_console && machine->dos_take_ctrl_c();
}

void dos_break_end() {
  Machine* machine = attached();
  const Machine::BreakHandler handler = machine != nullptr ? machine->break_handler() : nullptr;
  throw ProgramEnded{handler != nullptr ? handler() : 0};
}

}  // namespace sim
