// The DOS body of the output sink: the handles of the process through
// int 21h. DOS preserves the registers it does not return values in, but a
// DOS or a resident program written for a 386 may not keep the high halves
// of the 32-bit registers, so those are declared lost.
#include <stdint.h>

#include "runtime/sink.h"

namespace {

// int 21h AX=4400h: the device information word of a handle, in DX.
constexpr uint32_t DOS_IOCTL_GET_INFO = 0x4400;
// Bit 7 of that word: the handle is a character device, not a file.
constexpr uint16_t DEVICE_INFO_IS_DEVICE = 0x0080;
// int 21h AH=40h: write CX bytes from DS:DX to handle BX; AX the bytes written.
constexpr uint32_t DOS_WRITE = 0x4000;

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
