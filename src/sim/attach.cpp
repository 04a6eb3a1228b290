#include "sim/attach.h"

namespace sim {

namespace {
Machine* current = nullptr;
}  // namespace

void attach(Machine* machine) { current = machine; }
Machine* attached() { return current; }

}  // namespace sim
