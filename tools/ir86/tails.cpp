// Return sequences shared between routines (tails.h). A path to a RET runs
// one JMP more (15 clocks on an 8088) for the bytes it saves.
#include "tails.h"

#include <map>
#include <string>

namespace ir86 {

namespace {

// The first instruction of the straight run that ends with the RET at `ret`:
// after the nearest label, jump or other RET before it.
size_t run_start(const Code& code, size_t ret) {
  size_t k = ret;
  while (k > 0) {
    const Op op = code[k - 1].op;
    if (op == Op::label || op == Op::jmp || op == Op::jcc || op == Op::ret) break;
    --k;
  }
  return k;
}

// A near JMP (routines lie apart) is 3 bytes; a run shared for 4 would save
// one byte and hide its own instructions from the routines after it, which
// may share more of them: a run is shared where more than 4 bytes are.
constexpr unsigned SHARED_BYTES_AT_LEAST = 5;

struct Tail {
  size_t routine;
  size_t start;  // of the run
  size_t ret;
};

// The runs that end in each RET of a routine.
std::vector<Tail> return_runs(const Code& code, size_t routine) {
  std::vector<Tail> runs;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].op == Op::ret) runs.push_back({routine, run_start(code, i), i});
  }
  return runs;
}

// The instructions at the ends of two runs that are the same, and their bytes.
size_t common_end(const Code& a, const Tail& x, const Code& b, const Tail& y, unsigned& bytes) {
  size_t length = 0;
  bytes = 0;
  while (x.ret - length >= x.start && y.ret - length >= y.start && a[x.ret - length] == b[y.ret - length]) {
    bytes += encoded_size(a[x.ret - length]);
    ++length;
    if (length > x.ret || length > y.ret) break;
  }
  return length;
}

}  // namespace

void share_return_tails(std::vector<Code>& routines) {
  std::vector<Tail> kept;  // the runs of the routines before, which stay as they are
  std::vector<std::map<size_t, std::string>> labels(routines.size());  // labels to put in: before which instruction
  int count = 0;
  for (size_t r = 0; r < routines.size(); ++r) {
    Code& code = routines[r];
    std::map<size_t, std::pair<size_t, std::string>> jumps;  // first instruction replaced -> (its RET, the target)
    for (const Tail& t : return_runs(code, r)) {
      // The earlier run whose end is the same for the most bytes, the nearest of equals.
      const Tail* best = nullptr;
      size_t best_length = 0;
      unsigned best_bytes = 0;
      for (size_t k = kept.size(); k-- > 0;) {
        unsigned bytes = 0;
        const size_t length = common_end(code, t, routines[kept[k].routine], kept[k], bytes);
        if (bytes > best_bytes) {
          best = &kept[k];
          best_length = length;
          best_bytes = bytes;
        }
      }
      if (best == nullptr || best_bytes < SHARED_BYTES_AT_LEAST) continue;
      std::string& name = labels[best->routine][best->ret + 1 - best_length];
      if (name.empty()) name = "..@tail" + std::to_string(++count);
      jumps[t.ret + 1 - best_length] = {t.ret, name};
    }
    if (!jumps.empty()) {
      Code out;
      for (size_t i = 0; i < code.size(); ++i) {
        auto jump = jumps.find(i);
        if (jump == jumps.end()) {
          out.push_back(code[i]);
          continue;
        }
        out.push_back(make(Op::jmp, label_operand(jump->second.second)));
        i = jump->second.first;
      }
      code = std::move(out);
    }
    for (const Tail& t : return_runs(code, r)) kept.push_back(t);
  }
  // The labels go in last, from the end of each routine, so that the places
  // found stay where they were.
  for (size_t r = 0; r < routines.size(); ++r) {
    for (auto it = labels[r].rbegin(); it != labels[r].rend(); ++it) {
      routines[r].insert(routines[r].begin() + long(it->first), label_at(it->second));
    }
  }
}

}  // namespace ir86
