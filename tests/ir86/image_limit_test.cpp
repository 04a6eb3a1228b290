// RASTIMER.COM within the one 64 KiB segment a .COM program has: the PSP
// (256 bytes below the image), the image, the zeroed storage and the 4 KiB
// of stack the startup asks DOS for. NASM's map of the same image gives the
// end of the zeroed storage (bss_end, an offset in the segment, PSP
// included) and the stack the startup checks for.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr unsigned long SEGMENT_BYTES = 0x10000;
constexpr unsigned long PSP_BYTES = 0x100;
constexpr unsigned long STACK_BYTES = 4096;

std::string bytes_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first value on the map's line that ends with the symbol's name.
unsigned long symbol_value(const std::string& map, const std::string& name) {
  std::istringstream in(map);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string first, word, last;
    fields >> first;
    for (last = first; fields >> word;) last = word;
    if (last == name && first != name) return std::stoul(first, nullptr, 16);
  }
  ADD_FAILURE() << "no symbol " << name << " in the map";
  return SEGMENT_BYTES;
}

}  // namespace

TEST(rastimer_com, image_storage_stack_and_psp_fit_in_64_kib) {
  const std::string image = bytes_of(RASTIMER_COM);
  ASSERT_FALSE(image.empty());
  ASSERT_TRUE(bytes_of(MAPPED_COM) == image) << "the mapped assembly is not RASTIMER.COM";
  const std::string map = bytes_of(IMAGE_MAP);
  const unsigned long storage_end = symbol_value(map, "bss_end");
  const unsigned long stack = symbol_value(map, "STACK_MIN_BYTES");
  EXPECT_GE(stack, STACK_BYTES);
  EXPECT_GE(storage_end, PSP_BYTES + image.size());
  EXPECT_LE(storage_end + stack, SEGMENT_BYTES);
  std::printf("RASTIMER.COM: %zu bytes of image, %lu of zeroed storage, %lu of stack: %ld bytes to spare\n",
              image.size(), storage_end - PSP_BYTES - image.size(), stack,
              long(SEGMENT_BYTES) - long(storage_end + stack));
}
