#include <gtest/gtest.h>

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
