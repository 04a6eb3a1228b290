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
      if (frame <= 4) {
        // A PUSH of any register (1 byte) makes 2 bytes of frame that
        // nothing reads before it writes them; `sub sp, N` is 3 bytes.
        for (int32_t pushed = 0; pushed < frame; pushed += 2) out.push_back(make(Op::push, reg(Reg::ax)));
        continue;
      }
      in.b = imm(frame);
    }
    out.push_back(in);
  }
  return out;
}

Code drop_unused_frame(const Code& code) {
  size_t start = 0;
  while (start < code.size() && (code[start].op == Op::label || code[start].op == Op::push) &&
         !(code[start].op == Op::push && code[start].a.is_reg(Reg::bp))) {
    ++start;
  }
  if (start + 1 >= code.size() || !code[start].a.is_reg(Reg::bp) || code[start + 1].op != Op::mov ||
      !code[start + 1].a.is_reg(Reg::bp) || !code[start + 1].b.is_reg(Reg::sp)) {
    return code;
  }
  for (size_t i = start + 2; i < code.size(); ++i) {
    const Inst& in = code[i];
    const bool epilogue = in.op == Op::pop && in.a.is_reg(Reg::bp);
    if (epilogue) {
      size_t k = i + 1;  // the saved SI and DI come back between it and the RET
      while (k < code.size() && code[k].op == Op::pop) ++k;
      if (k == code.size() || code[k].op != Op::ret) return code;
      continue;
    }
    // BP as a register or as the base of memory (a RET counts as reading it).
    const RegisterUse use = register_use(in);
    if (in.op != Op::ret && ((use.read | use.written) & bit(Reg::bp)) != 0) return code;
  }
  Code out;
  for (size_t i = 0; i < code.size(); ++i) {
    if (i == start || i == start + 1) continue;
    if (code[i].op == Op::pop && code[i].a.is_reg(Reg::bp)) continue;
    out.push_back(code[i]);
  }
  return out;
}

}  // namespace ir86
