// rastimer-sim as a user runs it: the built binary, its exit status and its
// two output streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/text.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result run(const std::string& args) {
  // ctest runs the tests of this file side by side: each process its own files.
  const std::string stem = testing::TempDir() + "rastimer_sim_" + std::to_string(getpid());
  const std::string out = stem + ".out", err = stem + ".err";
  const std::string command = std::string(RASTIMER_SIM) + " " + args + " >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kit::read_file(out), kit::read_file(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

}  // namespace

TEST(rastimer_sim, refuses_bad_options_with_status_64) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--adapter", "--adapter needs a value"},
      {"--adapter pcjr auto", "unknown adapter 'pcjr'"},
      {"--mode 8 auto", "mode 0x08 is not a mode of the vga BIOS"},
      {"--adapter mda --mode 3 auto", "mode 0x03 is not a mode of the mda BIOS"},
      {"--mode 80 auto", "--mode wants a hexadecimal mode number"},
      {"--mode xyz", "--mode wants"},
      {"--io-ns 0 auto", "--io-ns must be more than 0"},
      {"--io-ns fast", "--io-ns wants a number"},
      {"--r0-delay-ms soon auto", "--r0-delay-ms wants a number of milliseconds"},
      {"--dos-host vms auto", "unknown DOS host 'vms'"},
      {"--fault flaky", "unknown fault 'flaky'"},
      {"--fault flaky@3", "unknown fault 'flaky'"},
      {"--fault pit-stopped@soon auto", "SECONDS 'soon' is not a number of seconds"},
      {"--fault line-bit-stuck@5-4 auto", "END must come after SECONDS, in 'line-bit-stuck@5-4'"},
      {"--fault line-bit-stuck@1.0001 auto", "SECONDS '1.0001' is finer than a millisecond"},
      {"--fault line-bit-stuck@1-2.5x auto", "END '2.5x' is not a number of seconds"},
      {"--fault pit-stopped@1-2 auto", "pit-stopped takes no END"},
      {"--fault pit-stopped@1 --fault pit-stopped@3 auto", "pit-stopped is given once"},
      {"--keys 8 auto", "key '8': expected SECONDS:KEY"},
      {"--signal lines=1 auto", "signal item 'lines=1'"},
      {"--signal hblank=0-200 auto", "hblank ends after the line's end"},
      {"--verbose auto", "unknown option '--verbose'"},
      {"--list=all", "--list takes no value"},
  };
  for (const auto& c : cases) {
    const Result result = run(c.args);
    EXPECT_EQ(result.status, 64) << c.args;
    EXPECT_EQ(result.out, "") << c.args;
    EXPECT_EQ(result.err.rfind("rastimer-sim: ", 0), 0u) << c.args << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.args << ": " << result.err;
  }
}

TEST(rastimer_sim, help_and_list_describe_the_machine) {
  const Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--adapter", "--mode", "--signal", "--keys", "--io-ns", "--r0-delay-ms", "--dos-host", "--fault", "--list"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("rastimer-sim --keys 40.5:8,41:4 auto"), std::string::npos);

  const Result list = run("--list");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.err, "");
  EXPECT_NE(list.out.find("vga       03h   31468.8889    70.08661    3146888.9        100    449\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("hercules  07h   18140.5896    49.02862"), std::string::npos);
  // Each mode's whole timing under its row.
  EXPECT_NE(list.out.find("100    449\n                Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, "
                          "frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.\n"),
            std::string::npos);
  size_t lines = 0;
  for (char c : list.out) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 2 * 34u);  // a heading and every BIOS mode
}

TEST(rastimer_sim, passes_the_program_its_arguments_and_its_exit_status) {
  // Options end at "--" or at the first argument that is not one.
  for (const char* args : {"/?", "-- /?", "--adapter cga -- /x", "--io-ns 2 a b c"}) {
    const Result result = run(args);
    EXPECT_EQ(result.status, 1) << args;
    EXPECT_EQ(result.out, "") << args;
    EXPECT_EQ(result.err, "usage: RASTIMER [auto]|[first_mode last_mode+1]\n") << args;
  }
}

TEST(rastimer_sim, runs_the_program_on_the_machine_the_options_describe) {
  const Result result = run("--adapter cga --mode 6 --keys 0.5:8 auto");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Objects per line 57.\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Scan lines 262 non interlaced.\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err.find("rastimer-sim"), std::string::npos) << result.err;

  for (const char* fault : {"--fault pit-stopped auto", "--fault pit-stopped@0.001 auto"}) {
    const Result faulty = run(fault);
    EXPECT_EQ(faulty.status, 2) << fault;
    EXPECT_NE(faulty.err.find("RASTIMER: PIT channel 0 does not count"), std::string::npos) << faulty.err;
  }
  // A fault given twice is in force over both windows: the bit stuck from
  // 2 s to 40 s ends the run whatever window follows.
  for (const char* twice : {"--fault line-bit-stuck@2-40 --fault line-bit-stuck@200-201 auto",
                            "--fault line-bit-stuck@200-201 --fault line-bit-stuck@2-40 auto"}) {
    const Result stuck = run(twice);
    EXPECT_EQ(stuck.status, 2) << twice;
    EXPECT_NE(stuck.err.find("RASTIMER: status port 3DAh bit 0 (display enable) did not change"), std::string::npos)
        << twice << ": " << stuck.err;
  }
  // A fault that starts after the run has ended changes nothing.
  EXPECT_EQ(run("--fault pit-stopped@900 --keys 0:x,0.5:x,1:x auto").status, 0);
}
