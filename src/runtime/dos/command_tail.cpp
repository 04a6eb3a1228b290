#include "command_tail.h"

namespace {

constexpr char CARRIAGE_RETURN = '\r';

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

uint8_t split_command_tail(const char* tail, uint8_t length, char* text, char** args) {
  if (length > COMMAND_TAIL_MAX) length = COMMAND_TAIL_MAX;
  uint8_t count = 0;
  uint8_t at = 0;
  char* out = text;
  while (true) {
    while (at < length && is_blank(tail[at])) ++at;
    if (at == length || tail[at] == CARRIAGE_RETURN) break;
    // An argument: runs until a blank outside quotes or the end of the text.
    args[count++] = out;
    bool quoted = false;
    for (; at < length && tail[at] != CARRIAGE_RETURN; ++at) {
      char c = tail[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && is_blank(c)) {
        break;
      } else {
        *out++ = c;
      }
    }
    *out++ = '\0';
  }
  return count;
}
