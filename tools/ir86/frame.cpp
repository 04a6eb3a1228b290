// The frame laid out again once the registers hold what they can.
#include "frame.h"

#include <algorithm>
#include <map>

namespace ir86 {

namespace {

bool below_bp(const Arg& a) { return a.is_mem() && a.reg == Reg::bp && a.symbol.empty() && a.value < 0; }

}  // namespace

Code lay_out_frame(const Code& code, const std::vector<FrameObject>& objects) {
  // Each object by its lowest byte, for the object an offset falls in.
  std::map<int32_t, size_t> by_start;
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].size > 0) by_start[objects[k].offset] = k;
  }
  auto containing = [&](int32_t offset) -> long {
    auto it = by_start.upper_bound(offset);
    if (it == by_start.begin()) return -1;
    --it;
    const FrameObject& o = objects[it->second];
    return offset < o.offset + o.size + (o.pointed ? 2 : 0) ? long(it->second) : -1;
  };
  std::vector<int> uses(objects.size(), 0);
  for (const Inst& in : code) {
    for (const Arg* o : {&in.a, &in.b}) {
      if (!below_bp(*o)) continue;
      long k = containing(o->value);
      if (k < 0) return code;  // memory the plan does not know: leave the frame as it is
      ++uses[size_t(k)];
    }
  }
  std::vector<size_t> order;
  for (size_t k = 0; k < objects.size(); ++k) {
    if (uses[k] > 0) order.push_back(k);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    if (objects[x].size != objects[y].size) return objects[x].size < objects[y].size;
    return uses[x] > uses[y];
  });
  std::vector<int32_t> moved(objects.size(), 0);
  int32_t frame = 0;
  for (size_t k : order) {
    frame += objects[k].size;
    moved[k] = -frame - objects[k].offset;
  }
  Code out;
  bool prologue = true;
  for (const Inst& original : code) {
    Inst in = original;
    for (Arg* o : {&in.a, &in.b}) {
      if (below_bp(*o)) o->value += moved[size_t(containing(o->value))];
    }
    if (prologue && in.op == Op::sub && in.a.is_reg(Reg::sp) && in.b.is_imm()) {
      prologue = false;
      if (frame == 0) continue;
      in.b = imm(frame);
    }
    out.push_back(in);
  }
  return out;
}

}  // namespace ir86
