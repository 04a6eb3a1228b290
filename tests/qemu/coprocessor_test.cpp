// RASTIMER.COM on a 386SX or 486SX with no coprocessor, which CR0.EM stands
// for: the same figures as with one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qemu_run.h"

namespace {

constexpr int RUN_TIMEOUT_SECONDS = 600;

class rastimer_without_coprocessor : public testing::TestWithParam<const char*> {};

}  // namespace

// Every x87 instruction faults with CR0.EM set and ends the machine with
// status 126, so a run to the end shows that the program needs none.
TEST_P(rastimer_without_coprocessor, measures_what_it_measures_with_one) {
  const std::string mode = GetParam();
  ComRun run{.com = RASTIMER_COM,
             .args = "auto",
             .stdout_kind = "file",
             .mode = mode,
             .timeout_seconds = RUN_TIMEOUT_SECONDS};
  const RunOutput with = run_com(run, "coprocessor-" + mode);
  run.cr0_em = true;
  const RunOutput without = run_com(run, "no-coprocessor-" + mode);
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(without.status, 0) << (log_lines(without, "fault").empty()
                                       ? without.err
                                       : log_lines(without, "fault").front());
  EXPECT_FALSE(with.out.empty());
  EXPECT_EQ(without.out, with.out);
}

INSTANTIATE_TEST_SUITE_P(modes, rastimer_without_coprocessor,
                         testing::Values("03", "12"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                           return std::string("mode_") + param_info.param;
                         });
