// make_floppy: lays out a FAT12 floppy image that boots into the small DOS.
//
//   make_floppy --format 360|1440 --boot BOOT.BIN --out IMAGE --date YYYY-MM-DD
//               --results BYTES FILE...
//
// The boot sector gets the floppy's parameter block; the files follow in the
// order given, each in consecutive clusters from cluster 2 on (the first
// must be RASTDOS.SYS, which the boot sector loads from there), then
// RESULTS.TXT, empty but with clusters for BYTES bytes allocated, and the
// volume label. Every entry is dated DATE at midnight, so that a build
// repeats the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t SECTOR_BYTES = 512;
constexpr std::uint32_t ENTRY_BYTES = 32;
constexpr std::uint32_t RESERVED_SECTORS = 1;
constexpr std::uint32_t FAT_COUNT = 2;
constexpr std::uint16_t CLUSTER_LAST = 0xFFF;
constexpr std::uint8_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr std::uint8_t ATTRIBUTE_SYSTEM = 0x04;
constexpr std::uint8_t ATTRIBUTE_VOLUME = 0x08;
constexpr std::uint8_t ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint32_t VOLUME_ID = 0x52415354;  // "RAST"

// The two IBM formats: 5.25-inch double density and 3.5-inch high density.
struct Format {
  std::uint16_t total_sectors;
  std::uint8_t sectors_per_cluster;
  std::uint16_t root_entries;
  std::uint8_t media;
  std::uint16_t sectors_per_fat;
  std::uint16_t sectors_per_track;
  std::uint16_t heads;
};
constexpr Format FORMAT_360{720, 2, 112, 0xFD, 2, 9, 2};
constexpr Format FORMAT_1440{2880, 1, 224, 0xF0, 9, 18, 2};

struct File {
  std::string name83;  // "NAME    EXT"
  std::vector<std::uint8_t> bytes;
  std::uint32_t allocated;  // bytes given clusters
  std::uint32_t size;       // in the directory entry
  std::uint8_t attributes;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_floppy: %s\n", message.c_str());
  std::exit(2);
}

void put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<std::uint8_t>(value);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  put16(image, at, value & 0xFFFF);
  put16(image, at + 2, value >> 16);
}

void put_text(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text) {
  std::memcpy(image.data() + at, text.data(), text.size());
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "rastimer.com" -> "RASTIMER COM"; a name that is not 8.3 is refused.
std::string name83_of(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = base.find('.');
  const std::string stem = base.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
    fail("not a DOS file name: " + base);
  }
  std::string name = stem + std::string(8 - stem.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// DOS's packed date: years from 1980, month, day.
std::uint16_t dos_date(const std::string& text) {
  int year = 0, month = 0, day = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 || year < 1980 ||
      year > 2107 || month < 1 || month > 12 || day < 1 || day > 31) {
    fail("not a date YYYY-MM-DD: " + text);
  }
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

void set_fat_entry(std::vector<std::uint8_t>& fat, std::uint32_t cluster, std::uint16_t value) {
  const std::size_t at = cluster + cluster / 2;
  if (cluster % 2 == 0) {
    fat[at] = static_cast<std::uint8_t>(value);
    fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | (value >> 8));
  } else {
    fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | (value << 4));
    fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
  }
}

std::vector<std::uint8_t> build(const Format& format, std::vector<std::uint8_t> boot,
                                const std::vector<File>& files, std::uint16_t date) {
  if (boot.size() != SECTOR_BYTES || boot[510] != 0x55 || boot[511] != 0xAA) {
    fail("the boot sector is not 512 bytes ending in 55h AAh");
  }
  std::vector<std::uint8_t> image(std::size_t{format.total_sectors} * SECTOR_BYTES, 0);
  std::memcpy(image.data(), boot.data(), SECTOR_BYTES);
  put_text(image, 3, "RASTIMER");
  put16(image, 11, SECTOR_BYTES);
  image[13] = format.sectors_per_cluster;
  put16(image, 14, RESERVED_SECTORS);
  image[16] = FAT_COUNT;
  put16(image, 17, format.root_entries);
  put16(image, 19, format.total_sectors);
  image[21] = format.media;
  put16(image, 22, format.sectors_per_fat);
  put16(image, 24, format.sectors_per_track);
  put16(image, 26, format.heads);
  image[38] = 0x29;  // the extended boot record follows
  put32(image, 39, VOLUME_ID);
  put_text(image, 43, "RASTIMER   ");
  put_text(image, 54, "FAT12   ");

  const std::uint32_t root_sector = RESERVED_SECTORS + FAT_COUNT * format.sectors_per_fat;
  const std::uint32_t data_sector = root_sector + format.root_entries * ENTRY_BYTES / SECTOR_BYTES;
  const std::uint32_t cluster_bytes = format.sectors_per_cluster * SECTOR_BYTES;
  const std::uint32_t last_cluster = (format.total_sectors - data_sector) / format.sectors_per_cluster + 1;
  if (files.size() + 1 > format.root_entries) fail("too many files");

  std::vector<std::uint8_t> fat(std::size_t{format.sectors_per_fat} * SECTOR_BYTES, 0);
  set_fat_entry(fat, 0, 0xF00 | format.media);
  set_fat_entry(fat, 1, CLUSTER_LAST);
  std::uint32_t next = 2;
  std::size_t entry = std::size_t{root_sector} * SECTOR_BYTES;
  for (const File& file : files) {
    const std::uint32_t clusters = (file.allocated + cluster_bytes - 1) / cluster_bytes;
    const std::uint32_t first = clusters == 0 ? 0 : next;
    if (next + clusters - 1 > last_cluster) fail("the files do not fit: " + file.name83);
    for (std::uint32_t i = 0; i < clusters; ++i) {
      set_fat_entry(fat, next + i, i + 1 == clusters ? CLUSTER_LAST : static_cast<std::uint16_t>(next + i + 1));
    }
    if (!file.bytes.empty()) {
      std::memcpy(image.data() + (data_sector + (next - 2) * format.sectors_per_cluster) * SECTOR_BYTES,
                  file.bytes.data(), file.bytes.size());
    }
    next += clusters;
    put_text(image, entry, file.name83);
    image[entry + 11] = file.attributes;
    put16(image, entry + 24, date);
    put16(image, entry + 26, first);
    put32(image, entry + 28, file.size);
    entry += ENTRY_BYTES;
  }
  put_text(image, entry, "RASTIMER   ");
  image[entry + 11] = ATTRIBUTE_VOLUME;
  put16(image, entry + 24, date);
  for (std::uint32_t copy = 0; copy < FAT_COUNT; ++copy) {
    std::memcpy(image.data() + (RESERVED_SECTORS + copy * format.sectors_per_fat) * SECTOR_BYTES,
                fat.data(), fat.size());
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format_name, boot_path, out_path, date_text;
  long results_bytes = -1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--format" && has_value) {
      format_name = argv[++i];
    } else if (arg == "--boot" && has_value) {
      boot_path = argv[++i];
    } else if (arg == "--out" && has_value) {
      out_path = argv[++i];
    } else if (arg == "--date" && has_value) {
      date_text = argv[++i];
    } else if (arg == "--results" && has_value) {
      results_bytes = std::strtol(argv[++i], nullptr, 10);
    } else if (arg.rfind("--", 0) == 0) {
      fail("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (boot_path.empty() || out_path.empty() || date_text.empty() || paths.empty() ||
      results_bytes < 0 || results_bytes > 0xFE00) {
    fail("usage: make_floppy --format 360|1440 --boot BOOT.BIN --out IMAGE --date YYYY-MM-DD "
         "--results BYTES FILE...");
  }
  const Format* format = format_name == "360" ? &FORMAT_360 : format_name == "1440" ? &FORMAT_1440 : nullptr;
  if (format == nullptr) fail("--format is 360 or 1440");

  std::vector<File> files;
  for (const std::string& path : paths) {
    std::vector<std::uint8_t> bytes = read_bytes(path);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::string name = name83_of(path);
    const std::uint8_t attributes =
        name == "RASTDOS SYS" ? ATTRIBUTE_READ_ONLY | ATTRIBUTE_SYSTEM : ATTRIBUTE_ARCHIVE;
    files.push_back({name, std::move(bytes), size, size, attributes});
  }
  if (files.front().name83 != "RASTDOS SYS") fail("the first file must be RASTDOS.SYS");
  files.push_back({"RESULTS TXT", {}, static_cast<std::uint32_t>(results_bytes), 0, ATTRIBUTE_ARCHIVE});

  const std::vector<std::uint8_t> image = build(*format, read_bytes(boot_path), files, dos_date(date_text));
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) fail("cannot write " + out_path);
  return 0;
}
