// The system the simulated PC's DOS runs under, as the program's queries
// see it: int 21h AH=30h and AX=3306h, and the multiplex interrupt 2Fh.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class DosHost : uint8_t {
  dos,               // plain DOS 5.00: no multiplex handler answers
  windows,           // Windows 3.1 in enhanced mode: 2Fh AX=1600h gives AX=0A03h
  windows_standard,  // Windows 3.x in real or standard mode: 2Fh AX=4680h gives 0
  ntvdm,             // Windows NT's DOS box: true version 5.50
  os2,               // an OS/2 2.x DOS box: DOS 20.00
};

// "dos", "windows", "windows-standard", "ntvdm", "os2"; throws std::invalid_argument.
DosHost parse_dos_host(std::string_view name);

uint16_t dos_version_under(DosHost host);       // major in the low byte
uint16_t dos_true_version_under(DosHost host);  // BL major, BH minor
uint16_t multiplex_under(DosHost host, uint16_t ax);

}  // namespace sim
