#include <gtest/gtest.h>

#include <string>

#include "driver/host_check.h"

TEST(multitasking_host, names_the_host_from_what_dos_and_the_multiplex_answer) {
  const struct {
    const char* name;
    HostAnswers answers;
    const char* host;  // nullptr: plain DOS
  } cases[] = {
      {"DOS 5.00", {0x0005, 0x0005, 0x1600, 0x4680}, nullptr},
      {"DOS 3.30", {0x1E03, 0x0000, 0x1600, 0x4680}, nullptr},
      {"DOS 6.22, XMS answering 1600h with 80h", {0x1606, 0x1606, 0x1680, 0x4680}, nullptr},
      {"Windows 3.1 enhanced mode", {0x0005, 0x0005, 0x0A03, 0x4680}, "Windows in enhanced mode"},
      {"Windows 95", {0x0007, 0x0007, 0x0004, 0x4680}, "Windows in enhanced mode"},
      {"Windows/386 2.x", {0x1E03, 0x0000, 0x16FF, 0x4680}, "Windows in enhanced mode"},
      {"Windows 3.0 standard mode", {0x0005, 0x0005, 0x1600, 0x0000},
       "Windows in real or standard mode"},
      {"NTVDM", {0x0005, 0x3205, 0x1600, 0x4680}, "Windows NT"},
      {"OS/2 1.x", {0x000A, 0x0000, 0x1600, 0x4680}, "OS/2"},
      {"OS/2 2.x", {0x1E14, 0x1E14, 0x1600, 0x4680}, "OS/2"},
  };
  for (const auto& c : cases) {
    const char* host = multitasking_host(c.answers);
    EXPECT_EQ(std::string(host ? host : "none"), std::string(c.host ? c.host : "none")) << c.name;
  }
}
