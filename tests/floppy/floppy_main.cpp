// The floppy checks need mtools (RASTIMER.CFG is set and RESULTS.TXT read
// back with it) and their emulator (FLOPPY_EMULATOR: QEMU or DOSBox).
#include <string>

#include <gtest/gtest.h>

#include "kit/required_tools.h"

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
  return run_tests_unless_missing(missing);
}
