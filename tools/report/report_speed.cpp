// How long rastimer-report takes for a file of 10,000 runs: a timing program,
// not a test. The file is made up of the runs of a simulated VGA sweep,
// repeated with their "Videomode" lines, and written to a temporary file;
// each output format reads it from there, as the program does, and --svg
// draws the runs that have a timing line.
//
//   build/release/tools/report/report_speed [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr unsigned DEFAULT_RUNS = 10000;
constexpr int REPEATS = 5;

// One run of each kind the program writes: whole, half and fractional
// characters, interlaced and not, a pixel line, a timing line, a run that
// ended early.
const char* const RUNS[] = {
    "Horizontal frequency:  31.468899 kHz\nVertikal   frequency:  70.086933  Hz\n"
    "Object     frequency:   3.146897 MHz\nObjects per line 100.\nScan lines 449 non interlaced.\n"
    "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame 449 lines: front 12 sync 2 "
    "back 35, -hsync +vsync.\nUncertainty (1 sigma): line 3.3 ppm, frame 0.6 ppm, object 27.3 ppm.\n",
    "Horizontal frequency:  31.468912 kHz\nVertikal   frequency:  70.086583  Hz\n"
    "Object     frequency:   3.146854 MHz\nObjects per line 100.\nScan lines 449 non interlaced.\n",
    "Horizontal frequency:  15.699760 kHz\nVertikal   frequency:  59.922710  Hz\n"
    "Object     frequency:   0.894889 MHz\nPixel      frequency:   7.159112 MHz (8 Pixel/Object)\n"
    "Objects per line 57.\nScan lines 262 non interlaced.\n",
    "Horizontal frequency:  35.522152 kHz\nVertikal   frequency:  86.957532  Hz\n"
    "Object     frequency:   5.612500 MHz\nObjects per line 158.\nScan lines 817 interlaced.\n",
    "Horizontal frequency:  15.699765 kHz\nVertikal   frequency:  59.922655  Hz\n"
    "Object     frequency:   2.163691 MHz\nObjects per line   137.82.\nScan lines 262 non interlaced.\n",
    "Horizontal frequency:  15.699765 kHz\nVertikal   frequency:  59.922655  Hz\n"
    "Object     frequency:   0.902736 MHz\nObjects per line 57\xAB.\nScan lines 262 non interlaced.\n",
    "",
};

std::string sweep_of(unsigned runs) {
  std::ostringstream text;
  for (unsigned i = 0; i < runs; ++i) {
    char mode[32];
    std::snprintf(mode, sizeof mode, "Videomode %02X\n", i % 0x80);
    text << mode << RUNS[i % (sizeof RUNS / sizeof RUNS[0])];
  }
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned runs = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : DEFAULT_RUNS;
  std::filesystem::path file = std::filesystem::temp_directory_path() / "rastimer-report-speed.txt";
  std::string text = sweep_of(runs);
  std::ofstream(file, std::ios::binary) << text;
  std::printf("%u runs, %zu bytes; best of %d\n", runs, text.size(), REPEATS);
  for (const char* format : {"--text", "--markdown", "--csv", "--json"}) {
    double best = 1e30;
    size_t out_bytes = 0;
    for (int r = 0; r < REPEATS; ++r) {
      std::istringstream in;
      std::ostringstream out, err;
      auto start = std::chrono::steady_clock::now();
      int status = report_main({format, file.string()}, in, out, err);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (status != REPORT_OK) {
        std::cerr << err.str();
        return 1;
      }
      best = std::min(best, seconds);
      out_bytes = out.str().size();
    }
    std::printf("%-11s %8.1f ms  (%zu bytes out)\n", format, best * 1e3, out_bytes);
  }
  // The pictures of the runs with a timing line, into a fresh folder.
  std::filesystem::path pictures = std::filesystem::temp_directory_path() / "rastimer-report-speed-svg";
  std::filesystem::remove_all(pictures);
  std::istringstream in;
  std::ostringstream out, err;
  auto start = std::chrono::steady_clock::now();
  int status = report_main({"--svg", pictures.string(), file.string()}, in, out, err);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != REPORT_OK) {
    std::cerr << err.str();
    return 1;
  }
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) count += entry.is_regular_file();
  std::printf("%-11s %8.1f ms  (%zu pictures and the text table)\n", "--svg", seconds * 1e3, count);
  std::filesystem::remove_all(pictures);
  std::filesystem::remove(file);
  return 0;
}
