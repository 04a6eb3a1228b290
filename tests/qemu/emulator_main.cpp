// The checks need QEMU and nasm (the runner assembles each boot disk); the
// translated programs also need the 8086 pipeline (clang, llvm-link, opt and
// nasm, found when the build was configured: IR86_PIPELINE).
#include <string>

#include <gtest/gtest.h>

#include "kit/required_tools.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  std::string missing;
  if (!on_path("qemu-system-i386") && !on_path("qemu-system-x86_64")) {
    missing += " qemu-system-i386 (package qemu-system-x86)";
  }
  if (!on_path("nasm")) missing += " nasm";
#ifdef IR86_PIPELINE
  if (IR86_PIPELINE == 0) missing += " clang, llvm-link, opt or nasm (packages clang llvm nasm)";
#endif
  return run_tests_unless_missing(missing);
}
