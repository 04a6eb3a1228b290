// Boots a floppy image on QEMU with SeaBIOS, alone (no other disk), in the
// exact virtual time of the other QEMU checks, and reads its screen from
// the colour text buffer at B8000h through QEMU's monitor until the small
// DOS asks for a key.
#pragma once

#include <string>
#include <vector>

struct QemuBoot {
  std::string image;
  bool write_protected = false;  // the drive reports the disk write-protected
  bool trace = false;            // QEMU logs each block it translates (in_asm)
  int timeout_seconds = 600;
};

struct BootOutput {
  bool ended = false;               // the screen asked for a key to reboot
  std::vector<std::string> screen;  // the 25 rows, trailing blanks cut
  std::string com1;                 // the bytes sent to COM1
  double first_result_seconds = -1;  // wall time from start to COM1's first byte
  double seconds = 0;                // wall time of the whole boot
  std::string trace_path;            // with trace: QEMU's in_asm log
};

// `dir` receives QEMU's files: com1, qemu (its messages), monitor, in_asm.
BootOutput boot_in_qemu(const QemuBoot& boot, const std::string& dir);

// The screen row that begins with `prefix`, or "".
std::string screen_row(const BootOutput& output, const std::string& prefix);
