// dos_text, the converter of the package's texts, on the inputs it refuses
// and on one it converts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Converted {
  int status;
  std::string out;  // the file written, or empty
  std::string err;
};

Converted convert(const std::string& name, const std::string* text) {
  const fs::path dir = fs::path(testing::TempDir()) / ("dos_text_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / name, out = dir / "OUT.TXT", err = dir / "err";
  fs::remove(in);
  fs::remove(out);
  if (text != nullptr) std::ofstream(in, std::ios::binary) << *text;
  const std::string command = std::string(DOS_TEXT) + " '" + in.string() + "' '" + out.string() + "' 2>'" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_bytes(out), read_bytes(err)};
}

}  // namespace

TEST(dos_text, refuses_what_would_not_show_as_written_and_names_the_line) {
  const std::string wide_79(79, 'x');
  struct Case {
    const char* what;
    const char* name;
    std::optional<std::string> text;  // nullopt: no such file
    std::string says;
  };
  for (const Case& c : {
           Case{"no file", "MISSING.TXT", std::nullopt, "MISSING.TXT:0: cannot be read"},
           Case{"no line end at the end", "CUT.TXT", "one\ntwo", "CUT.TXT:0: no line end at the end"},
           Case{"a tab", "TAB.TXT", "one\n\ttwo\n", "TAB.TXT:2: a control character"},
           Case{"a CR of its own", "CR.TXT", "one\r\n", "CR.TXT:1: a control character"},
           Case{"a character code page 437 is not given", "EURO.TXT", "one\n\xE2\x82\xAC 5\n",
                "EURO.TXT:2: a character code page 437 is not given here"},
           Case{"80 columns", "WIDE.TXT", "one\n" + wide_79 + "x\n", "WIDE.TXT:2: 80 columns or wider"},
           Case{"80 columns with a mapped character", "HALF.TXT", wide_79 + "\xC2\xBD\n",
                "HALF.TXT:1: 80 columns or wider"},
       }) {
    const Converted result = convert(c.name, c.text ? &*c.text : nullptr);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.out, "") << c.what << ": nothing is written";
    EXPECT_EQ(result.err, "dos_text: " + (fs::path(testing::TempDir()) / ("dos_text_" + std::to_string(getpid())) /
                                          c.says).string() + "\n")
        << c.what;
  }
}

TEST(dos_text, converts_79_columns_to_code_page_437_with_crlf) {
  const std::string text = std::string(78, 'x') + "\xC2\xBD\n\xC2\xB1 5 \xC2\xB5s\n\n";
  const Converted result = convert("GOOD.TXT", &text);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(78, 'x') + "\xAB\r\n\xF1 5 \xE6s\r\n\r\n");
}
