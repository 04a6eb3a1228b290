#include "driver/command_line.h"

#include "driver/host_check.h"
#include "driver/measure_mode.h"
#include "hw/pc_hw.h"
#include "hw/video_ports.h"
#include "runtime/console.h"
#include "runtime/hex_number.h"

int run_command_line(int count, char** args) {
  if ((count >= 1 && args[0][0] == '/') || count > 2) {
    print_stderr("usage: RASTIMER [auto]|[first_mode last_mode+1]\n");
    return EXIT_REFUSED;
  }
  if (count <= 1) {
    // Said once, before the first run; the runs go on as anywhere else.
    warn_if_virtualised();
    // Any argument lets each phase end by itself after its count.
    return measure_mode(count == 1) ? EXIT_DONE : EXIT_NOT_MEASURED;
  }
  int16_t first = hex_to_i16(args[0]);
  int16_t end = hex_to_i16(args[1]);
  if (first >= end) {
    print_message("Can't read numbers\n");
    return EXIT_REFUSED;
  }
  warn_if_virtualised();
  return sweep_modes(first, end);
}

int sweep_modes(int16_t first, int16_t end) {
  int status = EXIT_DONE;
  // mode stays below end, so the signed 16-bit count cannot wrap.
  for (int16_t mode = first; mode < end; ++mode) {
    // Bit 7 of the mode passed stays clear, so the BIOS clears the display.
    bios_mode_set(static_cast<uint8_t>(mode & 0x7F));
    if (bda_byte(BDA_VIDEO_MODE) != mode) continue;
    // The progress line ends in '\r', the result line in '\n'.
    static constexpr char MODE_LINE[] = "Videomode %02X%c";
    print_stderr(MODE_LINE, static_cast<unsigned>(mode), '\r');
    print_stdout(MODE_LINE, static_cast<unsigned>(mode), '\n');
    if (!measure_mode(true)) status = EXIT_NOT_MEASURED;
  }
  bios_mode_set(3);
  return status;
}
