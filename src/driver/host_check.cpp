#include "driver/host_check.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"

namespace {

// NTVDM's true DOS version, 5.50: BL = 5, BH = 50.
constexpr uint16_t NTVDM_TRUE_VERSION = 0x3205;

uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }

}  // namespace

HostAnswers ask_host() {
  HostAnswers answers{dos_version(), 0, 0x1600, 0x4680};
  uint8_t major = low_byte(answers.dos_version);
  if (major >= 5) answers.true_version = dos_true_version();
  // The multiplex interrupt came with DOS 3.0; before it the vector may
  // point nowhere.
  if (major >= 3) {
    answers.windows_enhanced = multiplex(0x1600);
    answers.windows_standard = multiplex(0x4680);
  }
  return answers;
}

const char* multitasking_host(const HostAnswers& answers) {
  // OS/2's DOS boxes report DOS 10.x (OS/2 1.x) or 20.x and up.
  if (low_byte(answers.dos_version) >= 10) return "OS/2";
  if (answers.true_version == NTVDM_TRUE_VERSION) return "Windows NT";
  // AL = 00h or 80h: no enhanced mode; 01h or FFh is Windows/386 2.x, any
  // other value the major version.
  uint8_t enhanced = low_byte(answers.windows_enhanced);
  if (enhanced != 0x00 && enhanced != 0x80) return "Windows in enhanced mode";
  // AX = 0 under Windows 3.x in real or standard mode (other programs use
  // this function too, so it is taken as a hint only: it warns, no more).
  if (answers.windows_standard == 0) return "Windows in real or standard mode";
  return nullptr;
}

void warn_if_virtualised() {
  const char* host = multitasking_host(ask_host());
  if (host == nullptr) return;
  print_message("under %s the timer and video ports are virtualised; the figures may "
                "not be the card's.\n",
                host);
}
