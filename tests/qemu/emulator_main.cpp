// The checks need QEMU and nasm (the runner assembles each boot disk); the
// translated programs also need the 8086 pipeline (clang, llvm-link, opt and
// nasm, found when the build was configured: IR86_PIPELINE). When one is
// missing the whole program reports itself skipped (exit code 77), unless
// RASTIMER_REQUIRE_EMULATORS=1 makes that a failure.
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
  if (!on_path("qemu-system-i386") && !on_path("qemu-system-x86_64")) {
    missing += " qemu-system-i386 (package qemu-system-x86)";
  }
  if (!on_path("nasm")) missing += " nasm";
#ifdef IR86_PIPELINE
  if (IR86_PIPELINE == 0) missing += " clang, llvm-link, opt or nasm (packages clang llvm nasm)";
#endif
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
