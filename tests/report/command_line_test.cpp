#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_line.h"
#include "fixture.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = report_main(args, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(report_main, prints_the_table_of_a_sweep) {
  // The simulated CGA: 14.31818 MHz, 57 or 114 characters, 262 lines.
  Outcome o = run({fixture_path("sim-cga-sweep.txt")});
  EXPECT_EQ(o.status, REPORT_OK);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "mode   line kHz   frame Hz  char MHz  chars  lines  interlace  dots/8  dots/9  standard             char ppm\n"
            "00    15.699758  59.922710  0.894889     57    262  no            456     513  CGA 40-col/graphics      +3.1\n"
            "01    15.699760  59.922699  0.894889     57    262  no            456     513  CGA 40-col/graphics      +3.1\n"
            "02    15.699757  59.922721  1.789775    114    262  no            912    1026  CGA 80-col               +1.4\n"
            "03    15.699760  59.922710  1.789772    114    262  no            912    1026  CGA 80-col               -0.3\n"
            "04    15.699763  59.922710  0.894888     57    262  no            456     513  CGA 40-col/graphics      +2.0\n"
            "05    15.699764  59.922688  0.894888     57    262  no            456     513  CGA 40-col/graphics      +2.0\n"
            "06    15.699765  59.922699  0.894889     57    262  no            456     513  CGA 40-col/graphics      +3.1\n");
}

TEST(report_main, reads_standard_input_as_dash_and_names_files_when_several) {
  std::string cga = fixture_bytes("sim-cga-sweep.txt");
  Outcome one = run({"--csv", "-"}, cga);
  EXPECT_EQ(one.status, REPORT_OK);
  EXPECT_EQ(one.out.substr(0, 5), "mode,");
  Outcome two = run({"--csv", "-", fixture_path("sim-hercules-sweep.txt")}, cga);
  EXPECT_EQ(two.status, REPORT_OK);
  EXPECT_EQ(two.out.substr(0, 10), "file,mode,");
  EXPECT_NE(two.out.find("\r\n(standard input),00,"), std::string::npos);
  EXPECT_NE(two.out.find("sim-hercules-sweep.txt,07,18.140581,"), std::string::npos);
}

TEST(report_main, compares_the_modes_of_two_files) {
  Outcome o = run({"--csv", "--compare", fixture_path("sim-vga-sweep.txt"),
                   fixture_path("qemu-vga-sweep.txt")});
  EXPECT_EQ(o.status, REPORT_OK);
  // Mode 3: 31.468912 kHz simulated, 35.461044 kHz in QEMU (28.322 MHz / 8).
  EXPECT_NE(o.out.find("\r\n03,31.468912,35.461044,+126859.5,"), std::string::npos) << o.out;
  // Mode 0Fh measured only in QEMU: its simulated side is empty.
  EXPECT_NE(o.out.find("\r\n0F,,31.545759,,"), std::string::npos) << o.out;

  Outcome only = run({"--compare", fixture_path("sim-cga-sweep.txt"), fixture_path("sim-ega-sweep.txt")});
  EXPECT_NE(only.out.find("\nonly in B: 0D 0E 10\n"), std::string::npos) << only.out;
}

TEST(report_main, input_that_is_not_a_result_file_ends_with_1_and_prints_nothing) {
  // The first file is good: nothing of it may be printed either.
  Outcome o = run({fixture_path("sim-cga-sweep.txt"), "-"}, "Videomode 03\nHello\n");
  EXPECT_EQ(o.status, REPORT_NOT_A_RESULT_FILE);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "rastimer-report: (standard input):2: not a result line: \"Hello\"\n");

  Outcome empty = run({"-"}, "");
  EXPECT_EQ(empty.status, REPORT_NOT_A_RESULT_FILE);
  EXPECT_EQ(empty.err, "rastimer-report: (standard input): no result lines (an empty file)\n");

  Outcome missing = run({fixture_path("no-such-file.txt")});
  EXPECT_EQ(missing.status, REPORT_NOT_A_RESULT_FILE);
  EXPECT_NE(missing.err.find("no-such-file.txt: cannot be read"), std::string::npos);
}

TEST(report_main, a_bad_option_ends_with_2_and_the_usage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--html", "f"}, {"--csv", "--json", "f"}, {"--compare", "f"},
        {"--compare", "a", "b", "c"}, {}, {"--catalogue", "f"}}) {
    Outcome o = run(args);
    EXPECT_EQ(o.status, REPORT_BAD_OPTION) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("usage: rastimer-report"), std::string::npos);
  }
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, REPORT_OK);
  EXPECT_NE(help.out.find("--compare A B"), std::string::npos);
}

TEST(report_main, the_catalogue_lists_every_standard_with_its_facts) {
  Outcome o = run({"--csv", "--catalogue"});
  EXPECT_EQ(o.status, REPORT_OK);
  EXPECT_NE(o.out.find("\r\nDMT 1024x768@43i,44.90000,1,8,158,817,yes,5.612500,35.522152,86.957532,"),
            std::string::npos)
      << o.out;
}

namespace {

std::string written(const std::string& name, const std::string& bytes) {
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "report_hostile";
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

bool every_byte_ascii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

// What a hostile but fair user tried, each with the sound behaviour.
TEST(report_main, hostile_inputs_get_right_values_or_a_refusal) {
  const std::string cga = fixture_bytes("sim-cga-sweep.txt");
  const std::string head = "Horizontal frequency:  15.699760 kHz\nVertikal   frequency:  59.922710  Hz\n"
                           "Object     frequency:   1.789772 MHz\n";
  const std::string sixty(60, '9');
  const std::string dir = std::filesystem::path(written("x", "")).parent_path().string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string want;  // in standard output, or standard error when the status is not 0
  };
  for (const Case& c : {
           Case{"a leading zero is not the program's", {"--json", "-"},
                "Horizontal frequency: 031.468865 kHz\n", 1, ":1: not a result line"},
           Case{"60 digits of characters", {"-"},
                head + "Objects per line " + sixty + ".99.\nScan lines 262 non interlaced.\n", 1,
                ":4: not a result line"},
           Case{"60 digits of kHz", {"-"}, "Horizontal frequency: " + sixty + ".468865 kHz\n", 1,
                ":1: not a result line"},
           Case{"15 digits of characters: dots exact", {"--csv", "-"},
                head + "Objects per line 999999999999999.99.\nScan lines 262 non interlaced.\n", 0,
                ",7999999999999999.92,8999999999999999.91,"},
           Case{"a directory", {dir}, "", 1, ": cannot be read\n"},
           Case{"- twice reads standard input once", {"--csv", "-", "-"}, cga, 0,
                "\r\n(standard input),06,15.699765,59.922699,0.894889,57,262,non interlaced,456,513,match,"
                "CGA 40-col/graphics,,+3.1,,\r\n(standard input),00,"},
           Case{"a byte-order mark", {"--csv", "-"}, "\xEF\xBB\xBF" + cga, 0, "\r\n00,15.699758,"},
           Case{"--compare --csv", {"--csv", "--compare", "-", "-"}, cga, 0,
                "mode,line kHz A,line kHz B,line ppm,frame Hz A,frame Hz B,frame ppm,char MHz A,char MHz B,"
                "char ppm,"},
       }) {
    Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
    const std::string& text = c.status == 0 ? o.out : o.err;
    EXPECT_NE(text.find(c.want), std::string::npos) << c.what << ":\n" << text;
    if (c.status != 0) {
      EXPECT_EQ(o.out, "") << c.what;
    }
  }
}

TEST(report_main, file_names_are_escaped_for_every_format) {
  const std::string cga = fixture_bytes("sim-cga-sweep.txt");
  const std::string latin = written("a\xAB" "b.txt", cga);
  const std::string newline = written("new\nline.txt", cga);
  const std::string utf8 = written("r\xC3\xA9sum\xC3\xA9.txt", cga);
  Outcome json = run({"--json", latin, newline});
  EXPECT_EQ(json.status, REPORT_OK);
  EXPECT_TRUE(every_byte_ascii(json.out));
  EXPECT_NE(json.out.find("a\\\\xABb.txt\", \"mode\": \"00\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("new\\\\x0Aline.txt\""), std::string::npos);

  Outcome markdown = run({"--markdown", newline, utf8});
  ASSERT_EQ(markdown.status, REPORT_OK);
  // Two header lines and one row for each of the 14 runs, each a whole row.
  std::istringstream lines(markdown.out);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.front() == '|' && line.back() == '|') << line;
    ++rows;
  }
  EXPECT_EQ(rows, 2 + 14);
  EXPECT_NE(markdown.out.find("| " + utf8 + " | 00 |"), std::string::npos) << "valid UTF-8 passes";

  Outcome refused = run({written("bad\n\xAB.txt", "Hello\n")});
  EXPECT_NE(refused.err.find("bad\\x0A\\xAB.txt:1: not a result line"), std::string::npos) << refused.err;
}
