#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_line.h"
#include "fixture.h"
#include "text.h"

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

std::string written(const std::string& name, const std::string& bytes) {
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "report_hostile";
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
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

TEST(report_main, shows_each_figures_uncertainty_in_every_format) {
  // The simulated CGA and Hercules, a VGA whose line pulses were missed
  // (frame rate only) and a file from before the uncertainty line.
  std::vector<std::string> files = {fixture_path("sim-cga-auto-uncertainty.txt"),
                                    fixture_path("sim-vga-io-8000-auto.txt"),
                                    fixture_path("dosbox-cga-auto.txt")};
  auto with = [&](const std::string& format) {
    std::vector<std::string> args = {format};
    args.insert(args.end(), files.begin(), files.end());
    return run(args);
  };
  Outcome text = run({fixture_path("sim-cga-auto-uncertainty.txt")});
  EXPECT_EQ(text.status, REPORT_OK);
  EXPECT_EQ(text.out,
            "mode   line kHz  line \xC2\xB1ppm   frame Hz  frame \xC2\xB1ppm  char MHz  char \xC2\xB1ppm  chars  lines  "
            "interlace  dots/8  dots/9  standard    char ppm\n"
            "-     15.699761        1.7  59.922721         1.1  1.789764       15.8    114    262  "
            "no            912    1026  CGA 80-col      -4.7\n");

  Outcome csv = with("--csv");
  EXPECT_EQ(csv.status, REPORT_OK);
  EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
            "file,mode,line kHz,line \xC2\xB1ppm,frame Hz,frame \xC2\xB1ppm,char MHz,char \xC2\xB1ppm,chars,lines,"
            "scan,dots/8,dots/9,verdict,standard,distance,char ppm,also fits,pixel clocks");
  EXPECT_NE(csv.out.find("sim-cga-auto-uncertainty.txt,,15.699761,1.7,59.922721,1.1,1.789764,15.8,114,262,"),
            std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("sim-vga-io-8000-auto.txt,,,,70.086857,0.2,,,,,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("dosbox-cga-auto.txt,,15.699765,,59.922655,,2.163691,,137.82,"), std::string::npos)
      << csv.out;

  Outcome json = with("--json");
  EXPECT_NE(json.out.find("\"line_khz\": 15.699761, \"line_uncertainty_ppm\": 1.7, \"frame_hz\": 59.922721, "
                          "\"frame_uncertainty_ppm\": 1.1, \"char_mhz\": 1.789764, \"char_uncertainty_ppm\": 15.8,"),
            std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"line_khz\": null, \"line_uncertainty_ppm\": null, \"frame_hz\": 70.086857, "
                          "\"frame_uncertainty_ppm\": 0.2,"),
            std::string::npos) << json.out;

  Outcome markdown = with("--markdown");
  EXPECT_NE(markdown.out.find("| - | 15.699761 | 1.7 | 59.922721 | 1.1 | 1.789764 | 15.8 | 114 |"), std::string::npos)
      << markdown.out;
  EXPECT_NE(markdown.out.find("| - | 15.699765 | - | 59.922655 | - | 2.163691 | - | 137.82 |"), std::string::npos)
      << markdown.out;
}

TEST(report_main, compare_says_whether_a_difference_lies_outside_three_combined_sigmas) {
  // A's line rate stated to 3.0 ppm, B's to 4.0: 5.0 ppm combined, 15 ppm at 3 sigma.
  const std::string a = "Horizontal frequency:  31.468800 kHz\nUncertainty (1 sigma): line 3.0 ppm, frame -, object -.\n";
  auto b = [](const char* khz, const char* sigma) {
    return concat("Horizontal frequency:  ", khz, " kHz\nUncertainty (1 sigma): line ", sigma, ", frame -, object -.\n");
  };
  struct Case {
    const char* what;
    std::string a, b;
    std::string want;  // the row's beginning: mode, A, B, ppm, combined, verdict
  };
  for (const Case& c : {
           Case{"14 ppm apart: 2.8 sigma", a, b("31.469241", "4.0 ppm"), ",31.468800,31.469241,+14.0,5.0,within,"},
           Case{"16 ppm apart: 3.2 sigma", a, b("31.469304", "4.0 ppm"), ",31.468800,31.469304,+16.0,5.0,outside,"},
           Case{"16 ppm below", a, b("31.468296", "4.0 ppm"), ",31.468800,31.468296,-16.0,5.0,outside,"},
           Case{"the same", a, b("31.468800", "0.0 ppm"), ",31.468800,31.468800,+0.0,3.0,within,"},
           Case{"B's uncertainty unknown", a, b("31.469304", "-"), ",31.468800,31.469304,+16.0,,,"},
           Case{"B from before the line", a, "Horizontal frequency:  31.469304 kHz\n", ",31.468800,31.469304,+16.0,,,"},
           Case{"B without the figure", a, "Vertikal   frequency:  70.086857  Hz\n"
                "Uncertainty (1 sigma): line 4.0 ppm, frame 3.2 ppm, object -.\n", ",31.468800,,,5.0,,"},
       }) {
    const std::string file_a = written("a.txt", c.a);
    const std::string file_b = written("b.txt", c.b);
    Outcome o = run({"--csv", "--compare", file_a, file_b});
    EXPECT_EQ(o.status, REPORT_OK) << c.what << o.err;
    std::string row = o.out.substr(o.out.find("\r\n") + 2);
    EXPECT_EQ(row.substr(0, c.want.size()), c.want) << c.what;
  }
}

TEST(report_main, compare_of_real_sweeps_with_uncertainties) {
  // The simulated VGA, once from before the uncertainty line and once now:
  // no verdict where A states none. Against itself: every figure within.
  Outcome old_new = run({"--csv", "--compare", fixture_path("sim-vga-sweep.txt"),
                         fixture_path("sim-vga-sweep-uncertainty.txt")});
  EXPECT_NE(old_new.out.find("\r\n03,31.468912,31.468899,-0.4,,,70.086583,70.086933,+5.0,,,"), std::string::npos)
      << old_new.out;
  Outcome same = run({"--compare", fixture_path("sim-vga-sweep-uncertainty.txt"),
                      fixture_path("sim-vga-sweep-uncertainty.txt")});
  EXPECT_EQ(same.out.find("  outside"), std::string::npos) << "no cell says outside";
  EXPECT_NE(same.out.find("\n03     31.468899   31.468899      +0.0        4.7  within "), std::string::npos)
      << same.out;
  EXPECT_NE(same.out.find("\n\xC2\xB1ppm: sqrt(uA^2 + uB^2), the two stated uncertainties (1 sigma) combined; "
                          "3\xCF\x83: outside when |B - A| / A exceeds 3 times that\n"),
            std::string::npos) << same.out;
  Outcome json = run({"--json", "--compare", fixture_path("sim-cga-auto-uncertainty.txt"),
                      fixture_path("sim-hercules-auto-uncertainty.txt")});
  // CGA against Hercules: 1.7 and 1.8 ppm on the line rate, 1.1 and 0.8 on
  // the frame rate, 15.8 and 10.6 on the character clock.
  EXPECT_NE(json.out.find("\"line_ppm\": 155469.2, \"line_uncertainty_ppm\": 2.5, \"line_3_sigma\": \"outside\", "
                          "\"frame_hz_a\": 59.922721, \"frame_hz_b\": 49.028583, \"frame_ppm\": -181803.1, "
                          "\"frame_uncertainty_ppm\": 1.4, \"frame_3_sigma\": \"outside\", \"char_mhz_a\": 1.789764, "
                          "\"char_mhz_b\": 1.777774, \"char_ppm\": -6699.2, \"char_uncertainty_ppm\": 19.0, "
                          "\"char_3_sigma\": \"outside\""),
            std::string::npos) << json.out;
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
