#include "sim/dos_host.h"

#include <stdexcept>
#include <string>

namespace sim {

DosHost parse_dos_host(std::string_view name) {
  if (name == "dos") return DosHost::dos;
  if (name == "windows") return DosHost::windows;
  if (name == "windows-standard") return DosHost::windows_standard;
  if (name == "ntvdm") return DosHost::ntvdm;
  if (name == "os2") return DosHost::os2;
  throw std::invalid_argument("unknown DOS host '" + std::string(name) +
                              "' (dos, windows, windows-standard, ntvdm or os2)");
}

uint16_t dos_version_under(DosHost host) { return host == DosHost::os2 ? 0x0014 : 0x0005; }

uint16_t dos_true_version_under(DosHost host) {
  if (host == DosHost::ntvdm) return 0x3205;
  return dos_version_under(host);
}

uint16_t multiplex_under(DosHost host, uint16_t ax) {
  if (host == DosHost::windows && ax == 0x1600) return 0x0A03;
  if (host == DosHost::windows_standard && ax == 0x4680) return 0x0000;
  return ax;  // nobody answers: the vector's IRET
}

}  // namespace sim
