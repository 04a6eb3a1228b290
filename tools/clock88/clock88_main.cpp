// clock88: the clocks a 4.77 MHz 8088 spends on a run of a .COM program, from
// the addresses QEMU logged as it executed them (trace-com.sh).
//
//   clock88 --com FILE --map FILE --trace LOG [--ranges START..END,...]
//           [--watch NAME]... [--within NAME] [--profile NAME]...
//           [--by-offset FILE]
//
// --map is NASM's map of the image (its .text labels; those without a '.'
// are functions). --ranges are the ranges given to QEMU's -dfilter, so that a
// branch into code that was not logged is costed right. Each --watch NAME
// prints that function's calls and their clocks, everything they called
// included; with --within NAME (also watched) only the calls made while NAME
// runs. Each --profile NAME (also watched) breaks its calls down by the
// functions their instructions lie in, with the calls made to each, per call
// of NAME. --by-offset writes the clocks and executions of each instruction
// (while --within runs), "OFFSET CLOCKS EXECUTIONS FUNCTION+DISTANCE" a line
// in hexadecimal offsets, to find the lines of NASM's listing that cost the
// most. The status reads' spacing is printed when the waits were logged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trace_count.h"

namespace {

constexpr double CLOCK_HZ = 14'318'180.0 / 3;  // the PC's crystal divided by 3
constexpr uint32_t PROGRAM_SEGMENT_LINEAR = 0x20000;  // the loader's program segment 0x2000
constexpr uint32_t WAIT_GAP_MOST = 400;  // clocks: gaps up to this are a wait's

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "clock88: " << why << "\n"
            << "usage: clock88 --com FILE --map FILE --trace LOG [--ranges START..END,...] [--watch NAME]... [--within NAME] [--profile NAME]... [--by-offset FILE]\n";
  std::exit(2);
}

std::vector<uint8_t> read_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) usage("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The functions of NASM's map: "Real Virtual Name" lines of the .text section.
std::vector<clock88::Symbol> read_functions(const std::string& path) {
  std::ifstream in(path);
  if (!in) usage("cannot read " + path);
  std::vector<clock88::Symbol> functions;
  bool text = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("---- Section", 0) == 0) text = line.find(".text") != std::string::npos;
    if (!text) continue;
    std::istringstream fields(line);
    std::string real, virt, name;
    if (!(fields >> real >> virt >> name)) continue;
    if (name.find('.') != std::string::npos || real.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      continue;
    }
    functions.push_back({static_cast<uint16_t>(std::stoul(real, nullptr, 16)), name});
  }
  return functions;
}

std::vector<std::pair<uint32_t, uint32_t>> read_ranges(const std::string& text) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  std::istringstream list(text);
  for (std::string range; std::getline(list, range, ',');) {
    size_t dots = range.find("..");
    if (dots == std::string::npos) usage("a range is START..END: " + range);
    ranges.emplace_back(std::stoul(range.substr(0, dots), nullptr, 0), std::stoul(range.substr(dots + 2), nullptr, 0));
  }
  return ranges;
}

// "Trace 0: 0x7f... [00020000/00020153/00000040/ff020201] ": the second field
// in brackets is the instruction's linear address.
bool linear_address_of(const std::string& line, uint32_t* linear) {
  size_t open = line.find('[');
  if (line.rfind("Trace ", 0) != 0 || open == std::string::npos) return false;
  size_t slash = line.find('/', open);
  if (slash == std::string::npos) return false;
  *linear = static_cast<uint32_t>(std::strtoul(line.c_str() + slash + 1, nullptr, 16));
  return true;
}

void print_gaps(const std::map<uint32_t, uint64_t>& gaps) {
  for (const auto& [gap, n] : gaps) {
    if (gap > WAIT_GAP_MOST) break;
    std::printf("  %4u clocks (%5.2f us): %llu\n", gap, gap * 1e6 / CLOCK_HZ, static_cast<unsigned long long>(n));
  }
}

double ms_of(uint64_t clocks) { return static_cast<double>(clocks) * 1000.0 / CLOCK_HZ; }

}  // namespace

int main(int argc, char** argv) {
  std::string com, map, trace, ranges, within, by_offset;
  std::vector<std::string> watched, profiled;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) usage("no value for " + option);
    std::string value = argv[++i];
    if (option == "--com") com = value;
    else if (option == "--map") map = value;
    else if (option == "--trace") trace = value;
    else if (option == "--ranges") ranges = value;
    else if (option == "--watch") watched.push_back(value);
    else if (option == "--within") within = value, watched.push_back(value);
    else if (option == "--by-offset") by_offset = value;
    else if (option == "--profile") profiled.push_back(value), watched.push_back(value);
    else usage("unknown option " + option);
  }
  if (com.empty() || map.empty() || trace.empty()) usage("--com, --map and --trace are needed");

  clock88::Program program;
  program.image = read_image(com);
  program.linear_base = PROGRAM_SEGMENT_LINEAR;
  program.functions = read_functions(map);
  if (!ranges.empty()) program.logged = read_ranges(ranges);
  for (const std::string& name : watched) {
    bool found = false;
    for (const clock88::Symbol& s : program.functions) found = found || s.name == name;
    if (!found) usage("no function " + name + " in " + map);
  }

  clock88::TraceCounter counter(program, watched, within, profiled);
  std::ifstream log(trace);
  if (!log) usage("cannot read " + trace);
  for (std::string line; std::getline(log, line);) {
    uint32_t linear = 0;
    if (linear_address_of(line, &linear)) counter.step(linear);
  }
  counter.finish();

  const clock88::Count& c = counter.count();
  std::printf("instructions %llu, clocks %llu (%.1f ms at 4.77 MHz)\n",
              static_cast<unsigned long long>(c.instructions), static_cast<unsigned long long>(c.clocks),
              ms_of(c.clocks));
  std::printf("not costed: %llu outside the image, %llu not decoded; %llu branches decided by the ranges, "
              "%llu shifts by an unseen CL (as 16), %llu addresses logged twice\n",
              static_cast<unsigned long long>(c.outside), static_cast<unsigned long long>(c.undecoded),
              static_cast<unsigned long long>(c.by_range), static_cast<unsigned long long>(c.unknown_cl),
              static_cast<unsigned long long>(c.repeated_logs));
  for (const std::string& name : watched) {
    const clock88::FunctionClocks& f = c.functions.at(name);
    double mean = f.calls ? static_cast<double>(f.clocks) / static_cast<double>(f.calls) : 0;
    std::printf("%s: %llu calls, %llu clocks (%.1f ms), %.0f clocks a call (%.2f ms), longest %llu\n", name.c_str(),
                static_cast<unsigned long long>(f.calls), static_cast<unsigned long long>(f.clocks), ms_of(f.clocks),
                mean, ms_of(static_cast<uint64_t>(mean)), static_cast<unsigned long long>(f.most));
  }
  if (!by_offset.empty()) {
    std::ofstream out(by_offset);
    if (!out) usage("cannot write " + by_offset);
    for (const auto& [offset, spent] : c.by_offset) {
      const clock88::Symbol* function = nullptr;
      for (const clock88::Symbol& s : program.functions) {
        if (s.offset <= offset && (function == nullptr || s.offset > function->offset)) function = &s;
      }
      char line[64];
      std::snprintf(line, sizeof line, "%04X %llu %llu ", offset, static_cast<unsigned long long>(spent.first),
                    static_cast<unsigned long long>(spent.second));
      out << line << (function ? function->name : "?") << "+" << std::hex << (function ? offset - function->offset : 0)
          << std::dec << "\n";
    }
  }
  for (const std::string& name : profiled) {
    const clock88::FunctionClocks& f = c.functions.at(name);
    if (f.calls == 0) continue;
    std::vector<std::pair<std::string, clock88::SelfClocks>> parts(f.profile.begin(), f.profile.end());
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second.clocks > b.second.clocks; });
    std::printf("%s by function, a call of it (the call into it not included):\n", name.c_str());
    const double calls = static_cast<double>(f.calls);
    for (const auto& [function, self] : parts) {
      std::printf("  %9.0f clocks %7.1f calls  %s\n", static_cast<double>(self.clocks) / calls,
                  static_cast<double>(self.calls) / calls, function.c_str());
    }
  }
  if (!c.read_gaps.empty()) {
    // Gaps longer than a wait's own are other code between two reads.
    uint64_t gaps = 0, sum = 0, longer = 0;
    for (const auto& [gap, n] : c.read_gaps) {
      if (gap > WAIT_GAP_MOST) {
        longer += n;
        continue;
      }
      gaps += n, sum += static_cast<uint64_t>(gap) * n;
    }
    std::printf("status reads %llu; clocks from one to the next with no other port between (%.2f on average "
                "up to %u; %llu longer):\n",
                static_cast<unsigned long long>(c.status_reads),
                gaps ? static_cast<double>(sum) / static_cast<double>(gaps) : 0.0, WAIT_GAP_MOST,
                static_cast<unsigned long long>(longer));
    print_gaps(c.read_gaps);
    for (const auto& [function, function_gaps] : c.read_gaps_in) {
      std::printf("in %s:\n", function.c_str());
      print_gaps(function_gaps);
    }
    std::printf("with other ports between (a sample's latch, a look at the PIT), up to %u:\n", WAIT_GAP_MOST);
    print_gaps(c.latch_gaps);
  }
  return 0;
}
