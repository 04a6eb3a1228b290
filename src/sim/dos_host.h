// The system the simulated PC's DOS runs under, as the program's queries
// see it: int 21h AH=30h and AX=3306h, and the multiplex interrupt 2Fh.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class DosHost : uint8_t {
  dos,               // plain DOS 5.00: no multiplex handler answers
  dos_2_11,          // DOS 2.11: no multiplex interrupt, no AX=3306h
  dos_3_30,          // DOS 3.30: a multiplex interrupt nobody answers, no AX=3306h
  windows,           // Windows 3.1 in enhanced mode: 2Fh AX=1600h gives AX=0A03h
  windows_standard,  // Windows 3.x in real or standard mode: 2Fh AX=4680h gives 0
  ntvdm,             // Windows NT's DOS box: true version 5.50
  os2,               // an OS/2 2.x DOS box: DOS 20.00
};

// "dos", "dos-2.11", "dos-3.30", "windows", "windows-standard", "ntvdm",
// "os2"; throws std::invalid_argument.
DosHost parse_dos_host(std::string_view name);

uint16_t dos_version_under(DosHost host);  // major in the low byte
// BL major, BH minor. Asked of a DOS before 5, which has no such function,
// it throws sim::Fault: the program asks from DOS 5 on only.
uint16_t dos_true_version_under(DosHost host);
// Asked of a DOS before 3, whose int 2Fh vector may point anywhere, it
// throws sim::Fault: the program asks from DOS 3 on only.
uint16_t multiplex_under(DosHost host, uint16_t ax);

}  // namespace sim
