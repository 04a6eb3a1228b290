// Writes a text for the DOS prompt: from UTF-8 with LF line ends to code
// page 437 with CR LF. Refuses a line of 80 columns or more, a tab or other
// control character, and any character outside the few it maps, so that
// the text shows on an 80-column screen as written.
//
//   dos_text IN OUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// A line of a full 80 characters leaves the cursor past the screen's last
// column: the console wraps it to the next row, and the line's own CR LF
// then adds an empty row. 79 is the widest line that shows as one row.
constexpr size_t MOST_COLUMNS = 79;

// The non-ASCII characters the texts use, as UTF-8 and as code page 437.
struct Mapped {
  const char* utf8;
  char cp437;
};
constexpr Mapped MAPPED[] = {
    {"\xC2\xBD", '\xAB'},  // one half: what the program prints for a half character
    {"\xC2\xB1", '\xF1'},  // plus-minus
    {"\xC2\xB5", '\xE6'},  // micro
};

int refuse(const std::string& file, unsigned line, const std::string& why) {
  std::cerr << "dos_text: " << file << ":" << line << ": " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dos_text IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return refuse(argv[1], 0, "cannot be read");
  std::string text = bytes.str();
  if (!text.empty() && text.back() != '\n') return refuse(argv[1], 0, "no line end at the end");

  std::string out;
  unsigned line = 1;
  size_t column = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\r\n";
      ++line;
      column = 0;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return refuse(argv[1], line, "a control character");
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      bool known = false;
      for (const Mapped& m : MAPPED) {
        std::string utf8 = m.utf8;
        if (text.compare(i, utf8.size(), utf8) == 0) {
          out += m.cp437;
          i += utf8.size();
          known = true;
          break;
        }
      }
      if (!known) return refuse(argv[1], line, "a character code page 437 is not given here");
    }
    if (++column > MOST_COLUMNS) return refuse(argv[1], line, "80 columns or wider");
  }
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
