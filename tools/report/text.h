// Joining text by appending, left to right.
#pragma once

#include <string>

template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out += ... += parts);
  return out;
}
