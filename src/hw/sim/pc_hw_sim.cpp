// The hardware operations on the simulated PC: each one is carried out by
// the machine attached for the run (src/sim/attach.h).
#include "hw/pc_hw.h"

#include "sim/attach.h"

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void no_machine() {
  throw sim::Fault("a hardware operation with no simulated machine attached");
}

sim::Machine& machine() {
  sim::Machine* m = sim::attached();
  if (m == nullptr) no_machine();
  return *m;
}

}  // namespace

uint8_t port_in_slow(uint16_t port) { return machine().in_slow(port); }
void port_out(uint16_t port, uint8_t value) { machine().out(port, value); }
void interrupts_off() { machine().cli(); }
void interrupts_on() { machine().sti(); }
uint16_t bda_word(uint16_t offset) { return machine().bda_word(offset); }
uint8_t bda_byte(uint16_t offset) { return machine().bda_byte(offset); }
uint8_t memory_byte(uint16_t segment, uint16_t offset) { return machine().memory_byte(segment, offset); }
void bios_mode_set(uint8_t mode) { machine().bios_set_mode(mode); }
bool key_waiting() { return machine().bios_key_waiting(); }
uint16_t key_take() { return machine().bios_key_take(); }

uint16_t dos_version() { return sim::dos_version_under(machine().dos_host()); }
uint16_t dos_true_version() { return sim::dos_true_version_under(machine().dos_host()); }
uint16_t multiplex(uint16_t ax) { return sim::multiplex_under(machine().dos_host(), ax); }
