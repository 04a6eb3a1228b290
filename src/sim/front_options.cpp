#include "sim/front_options.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace sim {

namespace {

const char* const HELP =
    "usage: rastimer-sim [options] [--] [program arguments]\n"
    "Runs RASTIMER on a simulated PC; its output is the program's own.\n"
    "\n"
    "  --adapter NAME   FAMILIES (default vga, in mode 3;\n"
    "                   mda and hercules start in mode 7)\n"
    "                     rastimer-sim --adapter cga auto\n"
    "  --mode HEX       the BIOS video mode at power-on\n"
    "                     rastimer-sim --adapter vga --mode 12 auto\n"
    "  --signal ITEMS   a custom signal, items KEY=VALUE separated by commas:\n"
    "                   dot=HZ halved[=0|1] char=DOTS r0=V rule=6845|ega|vga\n"
    "                   lines=N interlace[=0|1] hblank=S-E hretrace=S-E\n"
    "                   vblank=S-E vretrace=S-E port=colour|mono\n"
    "                   linebit=blank|hretrace line=high|low frame=high|low|none\n"
    "                   (the rest comes from the starting mode)\n"
    "                     rastimer-sim --adapter cga --signal lines=262,interlace auto\n"
    "  --keys LIST      keystrokes at simulated seconds: SECONDS:KEY,...; a key is\n"
    "                   one printable character, esc, enter, space, tab,\n"
    "                   backspace, comma, colon, ctrl-c, ctrl-break, or a\n"
    "                   4-hex-digit keystroke word\n"
    "                     rastimer-sim --keys 40.5:8,41:4 auto\n"
    "  --io-ns N        simulated time of one port access, in ns (default 1000)\n"
    "                     rastimer-sim --io-ns 500 auto\n"
    "  --r0-delay-ms N  a write to CRTC register 0x00 reaches the raster N ms\n"
    "                   (simulated) after it is made, as on DOSBox's CGA\n"
    "                     rastimer-sim --adapter cga --r0-delay-ms 50 auto\n"
    "  --crtc-reads 00|ff\n"
    "                   what the CRT controller's write-only registers read: 00\n"
    "                   (the 6845's own answer, the default on mda, hercules and\n"
    "                   cga) or ff (a bus that nothing drives, the default on ega)\n"
    "                     rastimer-sim --adapter cga --crtc-reads ff auto\n"
    "  --stalls US/MS   the processor is taken away for US microseconds at random\n"
    "                   moments, on average every MS milliseconds (a fixed seed,\n"
    "                   so that a run repeats), as a descheduled virtual processor\n"
    "                   or a system-management interrupt does\n"
    "                     rastimer-sim --stalls 300/20 auto\n"
    "  --dos-host NAME  the system DOS runs under: dos (5.00, the default),\n"
    "                   dos-2.11, dos-3.30, windows (3.1 enhanced mode),\n"
    "                   windows-standard, ntvdm or os2\n"
    "                     rastimer-sim --dos-host windows auto\n"
    "  --fault NAME[@SECONDS[-END]]\n"
    "                   pit-stopped, line-bit-stuck, frame-bit-stuck, bad-crtc-word,\n"
    "                   r0-ignored or status-toggle, from power-on or from the\n"
    "                   simulated time given (seconds, up to three decimals), up\n"
    "                   to END if given; may be repeated, each window adding to\n"
    "                   the others; pit-stopped takes no END and is given once\n"
    "                   (a stopped PIT stays stopped)\n"
    "                     rastimer-sim --fault pit-stopped auto\n"
    "                     rastimer-sim --fault line-bit-stuck@20 auto\n"
    "                     rastimer-sim --fault frame-bit-stuck@16-16.02 auto\n"
    "  --list           every BIOS mode of every adapter with its true timing\n"
    "                     rastimer-sim --list\n"
    "  --help           this text\n"
    "\n"
    "Exit status: the program's (0 to 5); 64 for a bad option; 70 when the\n"
    "program used the simulated hardware in a way the real one would not allow.\n";

constexpr uint64_t PS_PER_NS = 1'000;
constexpr uint64_t PS_PER_MS = 1'000'000'000;
constexpr uint64_t PS_PER_S = 1'000'000'000'000;

[[noreturn]] void refuse(const std::string& why) { throw std::invalid_argument(why); }

// A decimal number of units, up to `most` of them and with up to three
// decimals, in picoseconds; nullopt when it is not one.
std::optional<uint64_t> decimal_ps(std::string_view text, uint64_t ps_per_unit, uint64_t most) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  uint64_t units = 0;
  auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), units);
  if (whole.empty() || error != std::errc() || end != whole.data() + whole.size() || fraction.size() > 3 ||
      units > most) {
    return std::nullopt;
  }
  uint64_t ps = units * ps_per_unit;
  uint64_t scale = ps_per_unit;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    scale /= 10;
    ps += static_cast<uint64_t>(c - '0') * scale;
  }
  return ps;
}

uint64_t parse_io_ps(std::string_view text) {
  const std::optional<uint64_t> ps = decimal_ps(text, PS_PER_NS, 1'000'000'000);
  if (!ps) refuse("--io-ns wants a number of nanoseconds, not '" + std::string(text) + "'");
  if (*ps == 0) refuse("--io-ns must be more than 0");
  return *ps;
}

uint64_t parse_r0_delay_ps(std::string_view text) {
  const std::optional<uint64_t> ps = decimal_ps(text, PS_PER_MS, 1'000'000);
  if (!ps) refuse("--r0-delay-ms wants a number of milliseconds, not '" + std::string(text) + "'");
  return *ps;
}

// US/MS: stalls of US microseconds, on average every MS milliseconds.
void parse_stalls(std::string_view text, Config& config) {
  const size_t slash = text.find('/');
  std::optional<uint64_t> stall;
  std::optional<uint64_t> every;
  if (slash != std::string_view::npos) {
    stall = decimal_ps(text.substr(0, slash), PS_PER_NS * 1000, 1'000'000);
    every = decimal_ps(text.substr(slash + 1), PS_PER_MS, 1'000'000);
  }
  if (!stall || !every || *stall == 0 || *every == 0) {
    refuse("--stalls wants US/MS, microseconds of each stall and milliseconds between them on "
           "average, both more than 0, not '" + std::string(text) + "'");
  }
  config.stall_ps = *stall;
  config.stall_every_ps = *every;
}

int parse_crtc_reads(std::string_view text) {
  if (text == "00") return 0x00;
  if (text == "ff" || text == "FF") return 0xFF;
  refuse("--crtc-reads wants 00 or ff, not '" + std::string(text) + "'");
}

int parse_mode(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  unsigned mode = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), mode, 16);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || mode > 0x7F) {
    refuse("--mode wants a hexadecimal mode number from 0 to 7F, not '" + std::string(text) + "'");
  }
  return static_cast<int>(mode);
}

std::string fault_list() {
  std::string list;
  for (const FaultName& fault : FAULT_NAMES) {
    if (!list.empty()) list += ", ";
    list += fault.name;
  }
  return list;
}

// NAME, NAME@START or NAME@START-END, the times in simulated seconds; a
// fault given again adds its window to those it has.
void set_fault(Faults& faults, std::string_view text) {
  const size_t at = text.find('@');
  const std::string_view name = text.substr(0, at);
  FaultWindow* window = nullptr;
  for (const FaultName& fault : FAULT_NAMES) {
    if (name == fault.name) window = &(faults.*fault.window);
  }
  if (window == nullptr) refuse("unknown fault '" + std::string(name) + "' (" + fault_list() + ")");
  const std::string whole(text);
  FaultWindow::Span span{0, NEVER};
  if (at != std::string_view::npos) {
    const std::string_view times = text.substr(at + 1);
    const size_t dash = times.find('-');
    auto seconds = [&](std::string_view time, const char* which) {
      const std::optional<uint64_t> ps = decimal_ps(time, PS_PER_S, 1'000'000);
      if (ps) return *ps;
      const size_t point = time.find('.');
      if (point != std::string_view::npos && time.size() - point - 1 > 3 &&
          decimal_ps(time.substr(0, point + 4), PS_PER_S, 1'000'000)) {
        refuse("--fault: " + std::string(which) + " '" + std::string(time) +
               "' is finer than a millisecond (at most three decimals), in '" + whole + "'");
      }
      refuse("--fault: " + std::string(which) + " '" + std::string(time) +
             "' is not a number of seconds from 0 to 1000000, in '" + whole +
             "' (NAME, NAME@SECONDS or NAME@SECONDS-END)");
    };
    span.start_ps = seconds(times.substr(0, dash), "SECONDS");
    if (dash != std::string_view::npos) {
      if (window == &faults.pit_stopped) refuse("--fault: a stopped PIT stays stopped: pit-stopped takes no END");
      span.end_ps = seconds(times.substr(dash + 1), "END");
      if (span.end_ps <= span.start_ps) refuse("--fault: END must come after SECONDS, in '" + whole + "'");
    }
  }
  if (window == &faults.pit_stopped && window->count > 0) {
    refuse("--fault: pit-stopped is given once (a stopped PIT stays stopped)");
  }
  if (!window->add(span)) {
    refuse("--fault: at most " + std::to_string(FaultWindow::MOST_SPANS) + " windows for " + std::string(name));
  }
}

}  // namespace

std::string front_help() {
  std::string help = HELP;
  const std::string placeholder = "FAMILIES";
  help.replace(help.find(placeholder), placeholder.size(), family_list());
  return help;
}

FrontOptions parse_front_options(int argc, char** argv) {
  FrontOptions options;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    if (const size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    if (name == "--list" || name == "--help") {
      if (has_value) refuse(std::string(name) + " takes no value");
      (name == "--list" ? options.list : options.help) = true;
      continue;
    }
    if (name != "--adapter" && name != "--mode" && name != "--signal" && name != "--keys" && name != "--io-ns" &&
        name != "--r0-delay-ms" && name != "--crtc-reads" && name != "--dos-host" && name != "--fault" &&
        name != "--stalls") {
      refuse("unknown option '" + std::string(arg) + "' (--help lists them)");
    }
    if (!has_value) {
      if (i + 1 >= argc) refuse(std::string(name) + " needs a value");
      value = argv[++i];
    }
    if (name == "--adapter") options.config.family = parse_family(value);
    else if (name == "--mode") options.config.mode = parse_mode(value);
    else if (name == "--signal") options.config.signal = value;
    else if (name == "--keys") options.config.keys = parse_key_script(value);
    else if (name == "--io-ns") options.config.io_ps = parse_io_ps(value);
    else if (name == "--r0-delay-ms") options.config.r0_delay_ps = parse_r0_delay_ps(value);
    else if (name == "--crtc-reads") options.config.crtc_reads = parse_crtc_reads(value);
    else if (name == "--dos-host") options.config.dos_host = parse_dos_host(value);
    else if (name == "--stalls") parse_stalls(value, options.config);
    else set_fault(options.config.faults, value);
  }
  for (; i < argc; ++i) options.program_args.emplace_back(argv[i]);
  return options;
}

}  // namespace sim
