// The arguments RASTIMER.COM's startup takes from the command tail.
#include "command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits with buffers of exactly the documented sizes, on the heap, so that
// AddressSanitizer sees a byte written past either.
std::vector<std::string> split(const std::string& tail, size_t length) {
  std::vector<char> bytes(tail.begin(), tail.end());
  std::vector<char> text(COMMAND_TAIL_MAX + 1);
  std::vector<char*> args(COMMAND_TAIL_ARGS_MAX);
  uint8_t count =
      split_command_tail(bytes.data(), static_cast<uint8_t>(length), text.data(), args.data());
  return std::vector<std::string>(args.begin(), args.begin() + count);
}

std::vector<std::string> split(const std::string& tail) { return split(tail, tail.size()); }

}  // namespace

TEST(split_command_tail, splits_at_blanks_and_tabs_and_groups_quotes) {
  struct Case {
    std::string tail;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {" \t \r", {}},
      {" auto\r", {"auto"}},
      {" 0\t 14\r", {"0", "14"}},
      {" /?\r", {"/?"}},
      {" \"a b\"\tc\r", {"a b", "c"}},
      {" x\"y z\"w\r", {"xy zw"}},
      {" \"\" 1\r", {"", "1"}},
      {" \"open quote\r", {"open quote"}},
      {" 7 8\r garbage after the carriage return", {"7", "8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.tail), c.args) << '"' << c.tail << '"';
}

TEST(split_command_tail, stops_after_the_length_without_a_carriage_return) {
  EXPECT_EQ(split(" 12 34", 3), (std::vector<std::string>{"12"}));
}

TEST(split_command_tail, fills_its_buffers_with_the_most_a_tail_can_hold) {
  // 127 bytes hold at most 64 arguments, one byte each with blanks between:
  // their text and terminators fill all 128 bytes of the text buffer.
  std::string singles;
  for (int i = 0; i < 64; ++i) singles += i == 0 ? "a" : " a";
  ASSERT_EQ(singles.size(), COMMAND_TAIL_MAX);
  EXPECT_EQ(split(singles + "\r").size(), COMMAND_TAIL_ARGS_MAX);

  // Empty quoted arguments: three bytes of the tail each, one of the buffer.
  std::string quoted = "\"\"";
  while (quoted.size() + 3 <= COMMAND_TAIL_MAX) quoted += " \"\"";
  EXPECT_EQ(split(quoted + "\r").size(), quoted.size() / 3 + 1);

  // A length byte above 127 is not believed beyond the 127 bytes of the tail.
  std::string long_word(COMMAND_TAIL_MAX, 'x');
  std::vector<std::string> one = split(long_word + "\r" + std::string(200, 'y'), 255);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], long_word);
}
