#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The package unpacked once, with cmake's own unzip, into a fresh folder.
class unpacked_package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "rastimer-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::string command = "cd '" + dir.string() + "' && '" + CMAKE_PROGRAM + "' -E tar xf '" +
                          RASTIMER_ZIP + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  // The text's lines, each checked to end in CR LF.
  static std::vector<std::string> dos_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "the text does not end in CR LF";
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  static inline fs::path dir;
};

}  // namespace

TEST_F(unpacked_package, holds_the_program_its_text_and_its_listing_in_dos_package_layout) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"BIN/RASTIMER.COM", "BIN/RASTIMER.IMG", "BIN/RAST144.IMG",
                                          "DOC/RASTIMER/RASTIMER.TXT", "APPINFO/RASTIMER.LSM"}));
  std::string com = read_bytes(dir / "BIN/RASTIMER.COM");
  EXPECT_FALSE(com.empty());
  EXPECT_EQ(com, read_bytes(RASTIMER_COM)) << "the packaged RASTIMER.COM is not the built one";
  // The floppies, 360 KB and 1.44 MB, as built.
  EXPECT_EQ(read_bytes(dir / "BIN/RASTIMER.IMG"), read_bytes(RASTIMER_IMG));
  EXPECT_EQ(read_bytes(dir / "BIN/RAST144.IMG"), read_bytes(RAST144_IMG));
  EXPECT_EQ(fs::file_size(dir / "BIN/RASTIMER.IMG"), 368640u);
  EXPECT_EQ(fs::file_size(dir / "BIN/RAST144.IMG"), 1474560u);
}

TEST_F(unpacked_package, the_text_is_code_page_437_with_crlf_in_79_columns) {
  std::string text = read_bytes(dir / "DOC/RASTIMER/RASTIMER.TXT");
  std::vector<std::string> lines = dos_lines(text);
  ASSERT_GT(lines.size(), 50u);
  bool half_sign = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    // 80 characters would wrap to an empty row on an 80-column screen.
    EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
    for (unsigned char c : lines[i]) {
      // Printable ASCII, or a code page 437 character; no tab, CR or LF alone.
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0x80) << "line " << i + 1 << ": byte " << int(c);
      half_sign = half_sign || c == 0xAB;
    }
  }
  EXPECT_TRUE(half_sign) << "the one-half sign the program prints, as code page 437 shows it";
  EXPECT_NE(text.find("any IBM PC compatible from the 8088, DOS 2 or later"), std::string::npos);
  EXPECT_NE(text.find("\r\n  4   DOS gave the program less memory"), std::string::npos);
  EXPECT_NE(text.find("\r\n  5   Ctrl+C or Ctrl+Break stopped it\r\n"), std::string::npos);
  EXPECT_NE(text.find("RASTIMER " PROJECT_VERSION_TEXT ":"), std::string::npos);
  EXPECT_NE(text.find("\r\nTHE BOOT FLOPPY\r\n"), std::string::npos);
}

TEST_F(unpacked_package, the_listing_has_the_fields_package_managers_read) {
  std::vector<std::string> lines = dos_lines(read_bytes(dir / "APPINFO/RASTIMER.LSM"));
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
  EXPECT_EQ(lines.front(), "Begin3");
  EXPECT_EQ(lines.back(), "End");
  std::vector<std::string> fields;
  for (const std::string& line : lines) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos && line[0] != ' ') fields.push_back(line.substr(0, colon));
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Title", "Version", "Entered-date", "Description",
                                              "Keywords", "Author", "Maintained-by",
                                              "Primary-site", "Platforms", "Copying-policy"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Version:        " PROJECT_VERSION_TEXT), lines.end());
}
