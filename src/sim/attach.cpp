#include "sim/attach.h"

namespace sim {

namespace {
Machine* current = nullptr;
}  // namespace

StatusCache attached_status;

void attach(Machine* machine) {
  if (current != nullptr) current->keep_status_cache_at(nullptr);
  current = machine;
  if (current != nullptr) current->keep_status_cache_at(&attached_status);
}
Machine* attached() { return current; }

}  // namespace sim
