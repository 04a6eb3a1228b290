// The routines that remove their own arguments. A `ret N` in the callee is
// 2 bytes more than `ret`, once; an `add sp, N` after each call is 3 bytes
// (a `pop cx` 1), at every call site. Only calls the translator itself makes
// can follow the callee's rule: the hand-written routines, indirect calls
// and variadic functions keep the caller's.
#include "calls.h"

#include <cctype>

namespace ir86 {

namespace {

bool is_name_character(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '@' || c == '~' ||
         c == '.' || c == '?';
}

int32_t parameter_bytes(const Function& f) {
  int32_t bytes = 0;
  for (const Parameter& p : f.parameters) {
    bytes += p.byval ? int32_t((size_of(*p.byval) + 1) / 2 * 2) : int32_t(words_of(*p.type)) * 2;
  }
  return bytes;
}

}  // namespace

std::set<std::string> names_in_assembly(const std::string& text) {
  std::set<std::string> names;
  size_t i = 0;
  while (i < text.size()) {
    if (!is_name_character(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && is_name_character(text[end])) ++end;
    names.insert(text.substr(i, end - i));
    i = end;
  }
  return names;
}

int32_t pushed_argument_bytes(const Instruction& call) {
  int32_t bytes = 0;
  for (size_t i = 1; i < call.operands.size(); ++i) {
    const TypeRef& byval = call.argument_byval[i - 1];
    bytes += byval ? int32_t((size_of(*byval) + 1) / 2 * 2) : int32_t(words_of(*call.operands[i].type)) * 2;
  }
  return bytes;
}

CallersOfModule callers_of_module(const Module& module, const std::set<std::string>* hand_written) {
  CallersOfModule callers;
  for (const Function& f : module.functions) callers.translated.insert(f.name);
  if (hand_written == nullptr) return callers;
  for (const Function& f : module.functions) {
    if (hand_written->count(nasm_name(f.name)) == 0) callers.only_translated.insert(f.name);
  }
  // An address taken, in data or in code, may reach any caller.
  for (const Global& g : module.globals) {
    for (const Relocation& r : g.relocations) callers.only_translated.erase(r.symbol);
  }
  for (const Function& f : module.functions) {
    for (const Block& b : f.blocks) {
      for (const Instruction& in : b.instructions) {
        for (size_t k = 0; k < in.operands.size(); ++k) {
          const Operand& o = in.operands[k];
          const bool direct_call = in.opcode == Opcode::call && k == 0 && o.offset == 0;
          if (o.kind == Operand::Kind::global_address && !direct_call) callers.only_translated.erase(o.name);
        }
      }
    }
  }
  return callers;
}

std::map<std::string, int32_t> argument_removal(const Module& module, const CallersOfModule& callers) {
  std::map<std::string, int32_t> removal;
  for (const Function& f : module.functions) {
    const int32_t bytes = parameter_bytes(f);
    if (!f.variadic && bytes > 0 && callers.only_translated.count(f.name) != 0) removal[f.name] = bytes;
  }
  // A call that pushes other arguments than the definition's keeps the
  // caller's rule.
  std::map<std::string, int> calls;
  for (const Function& f : module.functions) {
    for (const Block& b : f.blocks) {
      for (const Instruction& in : b.instructions) {
        if (in.opcode != Opcode::call || in.operands[0].kind != Operand::Kind::global_address) continue;
        auto found = removal.find(in.operands[0].name);
        if (found == removal.end()) continue;
        if (pushed_argument_bytes(in) != found->second) {
          removal.erase(found);
        } else {
          ++calls[found->first];
        }
      }
    }
  }
  // Where it pays: the callee's RET N is 2 bytes more than RET; each call
  // saves its release, `pop cx` for 2 bytes of arguments, two of them for 4,
  // `add sp, N` (3 bytes) for more.
  for (auto it = removal.begin(); it != removal.end();) {
    const int saved_per_call = it->second == 2 ? 1 : it->second == 4 ? 2 : 3;
    if (calls[it->first] * saved_per_call > 2) {
      ++it;
    } else {
      it = removal.erase(it);
    }
  }
  return removal;
}

}  // namespace ir86
