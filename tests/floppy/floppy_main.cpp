// The floppy checks need mtools (RASTIMER.CFG is set and RESULTS.TXT read
// back with it) and their emulator (FLOPPY_EMULATOR: QEMU or DOSBox). When
// one is missing the whole program reports itself skipped (exit code 77),
// unless RASTIMER_REQUIRE_EMULATORS=1 makes that a failure.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

bool on_path(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  std::string missing;
  if (!on_path("mcopy")) missing += " mcopy (package mtools)";
  const std::string emulator = FLOPPY_EMULATOR;
  if (emulator == "qemu" && !on_path("qemu-system-i386") && !on_path("qemu-system-x86_64")) {
    missing += " qemu-system-i386 (package qemu-system-x86)";
  }
  if (emulator == "dosbox" && !on_path("dosbox")) missing += " dosbox";
  if (!missing.empty()) {
    const char* required = std::getenv("RASTIMER_REQUIRE_EMULATORS");
    if (required != nullptr && std::string(required) == "1") {
      std::fprintf(stderr, "missing, but RASTIMER_REQUIRE_EMULATORS=1:%s\n", missing.c_str());
      return 1;
    }
    std::fprintf(stderr, "skipped: not installed:%s\n", missing.c_str());
    return 77;
  }
  return RUN_ALL_TESTS();
}
