// The rule by which an IR name becomes a NASM name (conventions.md).
#include <cctype>

#include "ir.h"

namespace ir86 {

std::string nasm_name(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (isalpha(c) || c == '_' || (i > 0 && isdigit(c))) {
      out += static_cast<char>(c);
    } else {
      out += '?';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace ir86
