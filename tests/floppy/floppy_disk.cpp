#include "floppy_disk.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/text.h"

namespace {

constexpr std::size_t SECTOR_BYTES = 512;
constexpr std::size_t ENTRY_BYTES = 32;
constexpr std::size_t ENTRY_CLUSTER = 26;
constexpr std::size_t ENTRY_SIZE = 28;
constexpr unsigned CLUSTER_END = 0xFF8;

unsigned word_at(const std::vector<unsigned char>& image, std::size_t at) {
  return image[at] | image[at + 1] << 8;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Where the FAT, the root directory and the clusters lie, from the boot
// sector's parameter block.
struct Layout {
  std::size_t fat;           // byte offset of the first FAT
  std::size_t root;          // byte offset of the root directory
  std::size_t root_entries;
  std::size_t data;          // byte offset of cluster 2
  std::size_t cluster_bytes;
};

Layout layout_of(const std::vector<unsigned char>& image) {
  Layout layout{};
  const std::size_t reserved = word_at(image, 14);
  layout.fat = reserved * SECTOR_BYTES;
  layout.root = (reserved + image[16] * word_at(image, 22)) * SECTOR_BYTES;
  layout.root_entries = word_at(image, 17);
  layout.data = layout.root + layout.root_entries * ENTRY_BYTES;
  layout.cluster_bytes = image[13] * SECTOR_BYTES;
  return layout;
}

// The byte offset of RESULTS.TXT's directory entry, or 0.
std::size_t results_entry(const std::vector<unsigned char>& image, const Layout& layout) {
  for (std::size_t i = 0; i < layout.root_entries; ++i) {
    const std::size_t at = layout.root + i * ENTRY_BYTES;
    if (at + ENTRY_BYTES > image.size() || image[at] == 0) break;
    if (std::memcmp(&image[at], "RESULTS TXT", 11) == 0) return at;
  }
  return 0;
}

unsigned next_cluster(const std::vector<unsigned char>& image, const Layout& layout, unsigned cluster) {
  const unsigned word = word_at(image, layout.fat + cluster + cluster / 2);
  return (cluster % 2 == 0 ? word : word >> 4) & 0xFFF;
}

}  // namespace

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool prepare_disk(const std::string& from, const std::string& to, const std::string& config) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  const std::string file = to + ".cfg";
  std::ofstream(file, std::ios::binary) << config << "\r\n";
  const std::string command = "mcopy -o -i " + quoted(to) + " " + quoted(file) + " ::RASTIMER.CFG";
  return std::system(command.c_str()) == 0;
}

namespace {

std::optional<std::string> file_of(const std::string& image, const std::string& name) {
  const std::string copy = image + "." + name;
  std::filesystem::remove(copy);
  const std::string command = "mcopy -n -i " + quoted(image) + " ::" + name + " " + quoted(copy);
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return kit::read_file(copy);
}

}  // namespace

std::optional<std::string> results_of(const std::string& image) { return file_of(image, "RESULTS.TXT"); }

std::optional<std::string> config_of(const std::string& image) { return file_of(image, "RASTIMER.CFG"); }

long results_length(const std::vector<unsigned char>& image) {
  if (image.size() < SECTOR_BYTES) return -1;
  const std::size_t entry = results_entry(image, layout_of(image));
  if (entry == 0) return -1;
  return static_cast<long>(word_at(image, entry + ENTRY_SIZE) | word_at(image, entry + ENTRY_SIZE + 2) << 16);
}

std::vector<std::size_t> changes_beside_results(const std::vector<unsigned char>& before,
                                                const std::vector<unsigned char>& after) {
  std::vector<bool> may_change(before.size(), false);
  const Layout layout = layout_of(before);
  const std::size_t entry = results_entry(before, layout);
  if (entry != 0) {
    for (std::size_t i = 0; i < 4; ++i) may_change[entry + ENTRY_SIZE + i] = true;
    for (unsigned cluster = word_at(before, entry + ENTRY_CLUSTER); cluster >= 2 && cluster < CLUSTER_END;
         cluster = next_cluster(before, layout, cluster)) {
      const std::size_t start = layout.data + (cluster - 2) * layout.cluster_bytes;
      for (std::size_t i = 0; i < layout.cluster_bytes && start + i < may_change.size(); ++i) {
        may_change[start + i] = true;
      }
    }
  }
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size() || i < after.size(); ++i) {
    const bool differs = i >= before.size() || i >= after.size() || before[i] != after[i];
    if (differs && (i >= may_change.size() || !may_change[i])) changed.push_back(i);
  }
  return changed;
}
