// Whether a multitasking system runs underneath the DOS the program sees, in
// whose DOS box the timer and the video ports are virtualised.
#pragma once

#include <stdint.h>

// What the queries answered.
struct HostAnswers {
  uint16_t dos_version;       // int 21h AH=30h
  uint16_t true_version;      // int 21h AX=3306h; asked from DOS 5 on, else 0
  uint16_t windows_enhanced;  // int 2Fh AX=1600h; asked from DOS 3 on, else 0x1600
  uint16_t windows_standard;  // int 2Fh AX=4680h; asked from DOS 3 on, else 0x4680
};

HostAnswers ask_host();

// The host's name, or nullptr for plain DOS.
const char* multitasking_host(const HostAnswers& answers);

// One line on standard error when a host was found; nothing else changes.
void warn_if_virtualised();
