#include <gtest/gtest.h>

#include <string>

#include "kit/run.h"

using namespace kit;

namespace {

void write_lines(int count) {
  for (int i = 0; i < count; ++i) {
    print_stderr("progress %3d\r", i);
    print_stdout("result line %3d of many\n", i);  // 24 bytes
  }
}

}  // namespace

TEST(console, redirected_stdout_goes_out_in_512_byte_blocks) {
  Captured captured = capture_output([] { write_lines(50); }, /*stdout_is_device=*/false);
  std::vector<size_t> stdout_writes;
  for (const SinkWrite& write : captured.writes) {
    if (write.handle == HANDLE_STDOUT) stdout_writes.push_back(write.bytes.size());
  }
  // 1200 bytes: two full blocks, then the rest when the program ends.
  EXPECT_EQ(stdout_writes, (std::vector<size_t>{512, 512, 176}));
  EXPECT_EQ(captured.out.size(), 50u * 24);
  EXPECT_EQ(captured.out.substr(0, 24), "result line   0 of many\n");
  EXPECT_EQ(captured.err.find('\n'), std::string::npos);
}

TEST(console, stdout_on_a_device_is_written_line_by_line_in_order) {
  Captured captured = capture_output([] { write_lines(3); }, /*stdout_is_device=*/true);
  ASSERT_EQ(captured.writes.size(), 6u);
  for (size_t i = 0; i < captured.writes.size(); ++i) {
    EXPECT_EQ(captured.writes[i].handle, i % 2 == 0 ? HANDLE_STDERR : HANDLE_STDOUT);
  }
  EXPECT_EQ(captured.writes[3].bytes, "result line   1 of many\n");
}
