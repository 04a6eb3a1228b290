// The DOS body of the output sink: the handles of the process through
// int 21h. A DOS console moves down a row on LF without going back to
// column 0, and a DOS text file ends its lines in CR LF, so every LF goes
// out as CR LF, as a DOS C library's text mode writes it; an LF that already
// follows a CR (in the same write or at the end of the last one to that
// handle), and a CR of its own, go out as they are. DOS preserves the
// registers it does not return values in, but a DOS or a resident program
// written for a 386 may not keep the high halves of the 32-bit registers, so
// those are declared lost.
#include <stdint.h>

#include "runtime/sink.h"

namespace {

// int 21h AX=4400h: the device information word of a handle, in DX.
constexpr uint32_t DOS_IOCTL_GET_INFO = 0x4400;
// Bit 7 of that word: the handle is a character device, not a file.
constexpr uint16_t DEVICE_INFO_IS_DEVICE = 0x0080;
// int 21h AH=40h: write CX bytes from DS:DX to handle BX; AX the bytes written.
constexpr uint32_t DOS_WRITE = 0x4000;

constexpr char CR = '\r';
constexpr char LF = '\n';

// The console's longest write (its 512-byte block of standard output) with
// a CR for every fourth byte, so that every write of the program, each LF
// grown to CR LF, goes to DOS as one write: a block of result lines holds
// far fewer LFs. A longer one goes out in pieces of up to this size.
constexpr uint16_t TEXT_BYTES = 640;
char text[TEXT_BYTES];

// The last byte given to each handle: whether an LF that opens a write
// follows a CR. Handles from 3 on share the last slot.
constexpr uint8_t HANDLES_TRACKED = 3;
char last_byte[HANDLES_TRACKED + 1];

void write_bytes(uint8_t handle, const char* bytes, uint16_t count) {
  while (count > 0) {
    uint32_t eax = DOS_WRITE;
    uint32_t ebx = handle;
    uint32_t ecx = count;
    uint32_t edx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "=@ccc"(failed)
                 :
                 : "esi", "edi", "memory");
    uint16_t written = static_cast<uint16_t>(eax);
    // An error or a full disk loses the rest.
    if (failed || written == 0 || written > count) return;
    bytes += written;
    count = static_cast<uint16_t>(count - written);
  }
}

}  // namespace

bool sink_is_device(uint8_t handle) {
  uint32_t eax = DOS_IOCTL_GET_INFO;
  uint32_t ebx = handle;
  uint32_t edx = 0;
  bool failed;
  asm volatile("int $0x21"
               : "+a"(eax), "+b"(ebx), "=d"(edx), "=@ccc"(failed)
               :
               : "ecx", "esi", "edi", "memory");
  // A handle DOS cannot describe is written at once, so nothing waits for it.
  return failed || (edx & DEVICE_INFO_IS_DEVICE) != 0;
}

void sink_write(uint8_t handle, const char* bytes, uint16_t count) {
  char& last = last_byte[handle < HANDLES_TRACKED ? handle : HANDLES_TRACKED];
  uint16_t fill = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (bytes[i] == LF && last != CR) text[fill++] = CR;
    text[fill++] = bytes[i];
    last = bytes[i];
    // Room for the next byte and the CR it may need.
    if (fill > TEXT_BYTES - 2) {
      write_bytes(handle, text, fill);
      fill = 0;
    }
  }
  write_bytes(handle, text, fill);
}
