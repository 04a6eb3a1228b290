#include "sim/dos_host.h"

#include "sim/faults.h"

#include <stdexcept>
#include <string>

namespace sim {

DosHost parse_dos_host(std::string_view name) {
  if (name == "dos") return DosHost::dos;
  if (name == "dos-2.11") return DosHost::dos_2_11;
  if (name == "dos-3.30") return DosHost::dos_3_30;
  if (name == "windows") return DosHost::windows;
  if (name == "windows-standard") return DosHost::windows_standard;
  if (name == "ntvdm") return DosHost::ntvdm;
  if (name == "os2") return DosHost::os2;
  throw std::invalid_argument("unknown DOS host '" + std::string(name) +
                              "' (dos, dos-2.11, dos-3.30, windows, windows-standard, ntvdm or os2)");
}

uint16_t dos_version_under(DosHost host) {
  switch (host) {
    case DosHost::dos_2_11: return 0x0B02;
    case DosHost::dos_3_30: return 0x1E03;
    case DosHost::os2: return 0x0014;
    default: return 0x0005;
  }
}

uint16_t dos_true_version_under(DosHost host) {
  if (host == DosHost::dos_2_11 || host == DosHost::dos_3_30) {
    throw Fault("int 21h AX=3306h asked of DOS " + std::string(host == DosHost::dos_2_11 ? "2.11" : "3.30") +
                ", which has it not (DOS 5 and later)");
  }
  if (host == DosHost::ntvdm) return 0x3205;
  return dos_version_under(host);
}

uint16_t multiplex_under(DosHost host, uint16_t ax) {
  if (host == DosHost::dos_2_11) {
    throw Fault("int 2Fh asked of DOS 2.11, whose vector may point anywhere (DOS 3 and later)");
  }
  if (host == DosHost::windows && ax == 0x1600) return 0x0A03;
  if (host == DosHost::windows_standard && ax == 0x4680) return 0x0000;
  return ax;  // nobody answers: the vector's IRET
}

}  // namespace sim
