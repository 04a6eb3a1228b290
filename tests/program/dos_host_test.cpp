#include <gtest/gtest.h>

#include <string>

#include "kit/run.h"

using namespace kit;

// Under a multitasking host one line says so before the first run; standard
// output and the exit status are those of a run under plain DOS.
TEST(warn_if_virtualised, names_the_host_once_and_changes_nothing_else) {
  sim::Config config = machine_config(sim::Family::cga, 3);
  config.keys = {key_at(5.0, 'x'), key_at(16.0, 'x'), key_at(20.0, '8')};  // a short run
  const ProgramRun plain = run_program(config, {"auto"});
  EXPECT_EQ(plain.output.err.find("RASTIMER: under"), std::string::npos) << plain.output.err;
  const struct {
    sim::DosHost host;
    const char* name;
  } cases[] = {
      // DOS 2.11 has no multiplex interrupt and DOS 3.30 no AX=3306h: the
      // simulated DOS fails the run if either is asked.
      {sim::DosHost::dos_2_11, nullptr},
      {sim::DosHost::dos_3_30, nullptr},
      {sim::DosHost::windows, "Windows in enhanced mode"},
      {sim::DosHost::windows_standard, "Windows in real or standard mode"},
      {sim::DosHost::ntvdm, "Windows NT"},
      {sim::DosHost::os2, "OS/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "plain DOS " + std::to_string(int(c.host)));
    config.dos_host = c.host;
    const ProgramRun run = run_program(config, {"auto"});
    const std::string line = c.name == nullptr ? ""
                                               : std::string("RASTIMER: under ") + c.name +
                                                     " the timer and video ports are virtualised; the "
                                                     "figures may not be the card's.\n";
    EXPECT_EQ(run.output.err.rfind(line, 0), 0u) << run.output.err;
    EXPECT_EQ(run.output.err.substr(line.size()), plain.output.err);
    EXPECT_EQ(run.output.out, plain.output.out);
    EXPECT_EQ(run.status, plain.status);
  }
  // A sweep says it once, not once a mode.
  config.dos_host = sim::DosHost::windows;
  const ProgramRun sweep = run_program(config, {"4", "6"});
  EXPECT_EQ(sweep.output.err.find("RASTIMER: under"), 0u);
  EXPECT_EQ(sweep.output.err.find("RASTIMER: under", 1), std::string::npos);
}
