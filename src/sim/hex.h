// Hexadecimal numbers in the simulator's messages: "0x3D4".
#pragma once

#include <cstdio>
#include <string>

namespace sim {

inline std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace sim
