// The trace counter on a small program: branches taken or not from the next
// address, a REP's repetitions from its repeated address, a watched
// function's clocks with its call and return, and the status reads' spacing.
#include <gtest/gtest.h>

#include "trace_count.h"

using namespace clock88;

namespace {

constexpr uint32_t BASE = 0x20000;

Program small_program() {
  Program p;
  p.image = {
      0xB9, 0x03, 0x00,  // 100 mov cx,3
      0xEC,              // 103 in al,dx
      0x84, 0xE0,        // 104 test al,ah
      0xE1, 0xFB,        // 106 loopz 103
      0xE8, 0x01, 0x00,  // 108 call 10C
      0xF4,              // 10B hlt
      0xF3, 0xA4,        // 10C rep movsb
      0xC3,              // 10E ret
  };
  p.linear_base = BASE;
  p.functions = {{0x100, "start"}, {0x10C, "copy"}};
  return p;
}

TEST(trace_count, costs_a_run_from_its_addresses) {
  Program p = small_program();
  TraceCounter counter(p, {"copy"});
  for (uint32_t offset : {0x100, 0x103, 0x104, 0x106, 0x103, 0x104, 0x106, 0x103, 0x104, 0x106, 0x108, 0x10C,
                          0x10C, 0x10C, 0x10E, 0x10B}) {
    counter.step(BASE + offset);
  }
  counter.finish();
  const Count& c = counter.count();
  // mov 12; two passes 35 and the last 25; call 23; rep movsb twice 9 + 2 x 17;
  // ret 20; hlt 4.
  EXPECT_EQ(c.clocks, 12u + 2 * 35 + 25 + 23 + 43 + 20 + 4);
  EXPECT_EQ(c.instructions, 14u);
  EXPECT_EQ(c.functions.at("copy").calls, 1u);
  EXPECT_EQ(c.functions.at("copy").clocks, 23u + 43 + 20);
  EXPECT_EQ(c.status_reads, 3u);
  EXPECT_EQ(c.read_gaps, (std::map<uint32_t, uint64_t>{{35, 2}}));
  EXPECT_EQ(c.by_range, 0u);
}

// A loop left out of the log: the branch into it counts as taken when only
// its target lies outside the logged ranges.
TEST(trace_count, a_branch_into_unlogged_code_is_taken) {
  Program p = small_program();
  p.image[6] = 0x75;  // 106 jnz 103
  p.logged = {{BASE + 0x100, BASE + 0x102}, {BASE + 0x106, BASE + 0x10F}};
  TraceCounter counter(p, {});
  for (uint32_t offset : {0x106, 0x10B}) counter.step(BASE + offset);
  counter.finish();
  EXPECT_EQ(counter.count().by_range, 1u);
  EXPECT_EQ(counter.count().clocks, 16u + 4);
}

}  // namespace

namespace {

// Two status reads with the PIT's latch command between them count apart
// from two reads with nothing but the wait's own code between.
TEST(trace_count, reads_with_another_port_between_are_a_latch_path) {
  Program p;
  p.image = {0xEC, 0xE6, 0x43, 0xEC, 0xEC};  // in al,dx; out 43h,al; in al,dx; in al,dx
  p.linear_base = BASE;
  TraceCounter counter(p, {});
  for (uint32_t offset : {0x100, 0x101, 0x103, 0x104}) counter.step(BASE + offset);
  counter.finish();
  EXPECT_EQ(counter.count().read_gaps, (std::map<uint32_t, uint64_t>{{9, 1}}));
  EXPECT_EQ(counter.count().latch_gaps, (std::map<uint32_t, uint64_t>{{9 + 13, 1}}));
}

}  // namespace

namespace {

// A profiled function's clocks by the function each instruction lies in: its
// own and its callee's, with the callee's calls counted, and nothing of the
// caller's that comes before or after.
TEST(trace_count, a_profile_splits_a_call_by_function) {
  Program p;
  p.image = {
      0xE8, 0x01, 0x00,  // 100 call 104
      0xF4,              // 103 hlt
      0xE8, 0x01, 0x00,  // 104 call 108
      0xC3,              // 107 ret
      0x90,              // 108 nop
      0xC3,              // 109 ret
  };
  p.linear_base = BASE;
  p.functions = {{0x100, "start"}, {0x104, "outer"}, {0x108, "inner"}};
  TraceCounter counter(p, {"outer"}, "", {"outer"});
  for (uint32_t offset : {0x100, 0x104, 0x108, 0x109, 0x107, 0x103}) counter.step(BASE + offset);
  counter.finish();
  const FunctionClocks& outer = counter.count().functions.at("outer");
  // call 23 and ret 20 in outer; nop 4 (its fetch) and ret 20 in inner; the
  // call into outer only in its whole clocks.
  EXPECT_EQ(outer.profile.at("outer").clocks, 23u + 20);
  EXPECT_EQ(outer.profile.at("inner").clocks, 4u + 20);
  EXPECT_EQ(outer.profile.at("inner").calls, 1u);
  EXPECT_EQ(outer.profile.count("start"), 0u);
  EXPECT_EQ(outer.clocks, 23u + 43 + 24);
}

}  // namespace
