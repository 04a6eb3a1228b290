#include "results_check.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "floppy_disk.h"
#include "kit/text.h"

std::vector<std::vector<std::string>> runs_of(const std::string& results) {
  std::vector<std::vector<std::string>> runs;
  for (const std::string& line : kit::lines_of(results)) {
    if (line == "\n") continue;  // the end of a CR LF
    const std::string text = kit::without_ending(line);
    if (text.rfind("Videomode", 0) == 0 || runs.empty()) runs.emplace_back();
    runs.back().push_back(text);
  }
  return runs;
}

void expect_dos_text(const std::string& results) {
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results.substr(results.size() - 2), "\r\n");
  EXPECT_TRUE(kit::has_only_dos_line_ends(results)) << results;
}

void expect_only_results_changed(const std::string& before, const std::string& after,
                                 const std::string& results) {
  const std::vector<unsigned char> old_bytes = read_bytes(before);
  const std::vector<unsigned char> new_bytes = read_bytes(after);
  const std::vector<std::size_t> changed = changes_beside_results(old_bytes, new_bytes);
  for (std::size_t i = 0; i < changed.size() && i < 5; ++i) {
    ADD_FAILURE() << "byte " << changed[i] << " of the disk changed";
  }
  EXPECT_TRUE(changed.empty()) << changed.size() << " bytes changed beside RESULTS.TXT";
  EXPECT_EQ(results_length(new_bytes), static_cast<long>(results.size()));
}

double value_after(const std::string& line, const std::string& prefix) {
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << "not a line \"" << prefix << "...\": " << line;
  if (line.rfind(prefix, 0) != 0) return 0;
  return std::strtod(line.c_str() + prefix.size(), nullptr);
}
