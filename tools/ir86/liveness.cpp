// Backward data flow over the instructions until nothing changes.
#include "liveness.h"

namespace ir86 {

std::vector<Places> live_after(const Code& code, const std::vector<Access>& access, size_t places) {
  const std::vector<std::vector<size_t>> next = successors(code);
  std::vector<Places> after(code.size(), Places(places));
  std::vector<Places> before(code.size(), Places(places));
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = code.size(); i-- > 0;) {
      Places out(places);
      for (size_t n : next[i]) out.merge(before[n]);
      after[i] = out;
      Places in = out;
      for (size_t k = 0; k < in.words.size(); ++k) {
        in.words[k] = (in.words[k] & ~access[i].written.words[k]) | access[i].read.words[k];
      }
      changed = before[i].merge(in) || changed;
    }
  }
  return after;
}

std::vector<Access> register_access(const Code& code) {
  std::vector<Access> access;
  access.reserve(code.size());
  for (const Inst& in : code) {
    RegisterUse u = register_use(in);
    Access a{Places(WORD_REGISTERS), Places(WORD_REGISTERS)};
    a.read.words[0] = u.read;
    a.written.words[0] = u.written;
    access.push_back(a);
  }
  return access;
}

}  // namespace ir86
