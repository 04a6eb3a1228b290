// DOSRUN.COM, a tool of the DOSBox checks: runs a DOS program with its
// standard error sent to a file (COMMAND.COM redirects only standard output)
// and records the video mode the program left behind.
//
//   DOSRUN <standard error file> <mode file> <program> [arguments...]
//
// Standard output stays what DOSRUN was given. The mode file receives the
// BIOS current-mode byte as two hexadecimal digits. DOSRUN ends with the
// program's exit status, or with 255 when it could not run it.
#include <stdint.h>

#include "command_tail.h"
#include "hw/pc_hw.h"
#include "hw/video_ports.h"
#include "psp.h"
#include "runtime/sink.h"

namespace {

constexpr uint8_t CANNOT_RUN = 255;
// The memory DOSRUN keeps when it gives the rest to the program: its one
// segment, in 16-byte paragraphs.
constexpr uint16_t OWN_PARAGRAPHS = 0x1000;

// int 21h functions.
constexpr uint16_t DOS_CREATE = 0x3C00;
constexpr uint16_t DOS_CLOSE = 0x3E00;
constexpr uint16_t DOS_DUPLICATE = 0x4500;
constexpr uint16_t DOS_FORCE_DUPLICATE = 0x4600;
constexpr uint16_t DOS_RESIZE_BLOCK = 0x4A00;
constexpr uint16_t DOS_EXEC = 0x4B00;
constexpr uint16_t DOS_CHILD_STATUS = 0x4D00;
constexpr uint16_t DOS_EXIT = 0x4C00;

struct Registers {
  uint16_t ax, bx, cx, dx;
};

// An int 21h call with DS = ES = the program's segment; true when DOS
// reports an error (carry set).
bool dos(Registers& r) {
  uint32_t eax = r.ax, ebx = r.bx, ecx = r.cx, edx = r.dx;
  bool failed;
  asm volatile("int $0x21"
               : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "=@ccc"(failed)
               :
               : "esi", "edi", "memory");
  r = {static_cast<uint16_t>(eax), static_cast<uint16_t>(ebx), static_cast<uint16_t>(ecx),
       static_cast<uint16_t>(edx)};
  return failed;
}

uint16_t near_pointer(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

uint16_t own_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The parameter block of EXEC (AX=4B00h), far pointers as offset, segment.
struct [[gnu::packed]] ExecBlock {
  uint16_t environment;  // 0: a copy of DOSRUN's
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

uint32_t stack_during_exec;

// EXEC under DOS 2 returns with every register lost but CS and IP, so the
// stack is found again through CS, which is also SS, DS and ES here.
bool dos_exec(const char* path, const ExecBlock* block) {
  uint32_t eax = DOS_EXEC;
  uint32_t ebx = near_pointer(block);
  uint32_t edx = near_pointer(path);
  bool failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:%[saved]\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bp\n\t"
      "movw %%bp, %%ss\n\t"
      "movl %%cs:%[saved], %%esp\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "cld"
      : "+a"(eax), "+b"(ebx), "+d"(edx), "=@ccc"(failed), [saved] "=m"(stack_during_exec)
      :
      : "ecx", "esi", "edi", "memory");
  return failed;
}

void say(const char* text) {
  uint16_t length = 0;
  while (text[length] != '\0') ++length;
  sink_write(HANDLE_STDERR, text, length);
}

[[noreturn]] void finish(uint8_t status) {
  Registers r{static_cast<uint16_t>(DOS_EXIT | status), 0, 0, 0};
  dos(r);
  __builtin_unreachable();
}

[[noreturn]] void refuse(const char* why) {
  say("DOSRUN: ");
  say(why);
  say("\r\n");
  finish(CANNOT_RUN);
}

// Creates (or empties) a file; its handle.
uint16_t create(const char* name) {
  Registers r{DOS_CREATE, 0, 0, near_pointer(name)};
  if (dos(r)) refuse("cannot create an output file");
  return r.ax;
}

void close(uint16_t handle) {
  Registers r{DOS_CLOSE, handle, 0, 0};
  dos(r);
}

char argument_text[COMMAND_TAIL_MAX + 1];
char* arguments[COMMAND_TAIL_ARGS_MAX];
// The program's command tail: its length, a blank, the text, a carriage return.
char child_tail[COMMAND_TAIL_MAX + 2];

void build_child_tail(char** args, uint8_t count) {
  // The PSP holds 126 bytes of text and the carriage return after the length.
  constexpr uint8_t TEXT_MAX = COMMAND_TAIL_MAX - 1;
  uint8_t length = 0;
  auto append = [&length](char c) {
    if (length < TEXT_MAX) child_tail[1 + length++] = c;
  };
  for (uint8_t i = 0; i < count; ++i) {
    append(' ');
    for (const char* c = args[i]; *c != '\0'; ++c) append(*c);
  }
  child_tail[0] = static_cast<char>(length);
  child_tail[1 + length] = '\r';
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  uint8_t count = split_command_tail(psp_tail(), psp_tail_length(), argument_text, arguments);
  if (count < 3) refuse("usage: DOSRUN errfile modefile program [arguments...]");

  // A .COM program owns all free memory; the program needs some of it.
  Registers resize{DOS_RESIZE_BLOCK, OWN_PARAGRAPHS, 0, 0};
  if (dos(resize)) refuse("cannot give memory back to DOS");

  uint16_t error_file = create(arguments[0]);
  Registers keep{DOS_DUPLICATE, HANDLE_STDERR, 0, 0};
  if (dos(keep)) refuse("cannot keep standard error");
  uint16_t console = keep.ax;
  Registers redirect{DOS_FORCE_DUPLICATE, error_file, HANDLE_STDERR, 0};
  if (dos(redirect)) refuse("cannot redirect standard error");
  close(error_file);

  build_child_tail(arguments + 3, static_cast<uint8_t>(count - 3));
  uint16_t segment = own_segment();
  ExecBlock block{0, near_pointer(child_tail), segment, PSP_FCB_1, segment, PSP_FCB_2, segment};
  bool failed = dos_exec(arguments[2], &block);

  Registers restore{DOS_FORCE_DUPLICATE, console, HANDLE_STDERR, 0};
  dos(restore);
  close(console);
  if (failed) refuse("cannot run the program");
  Registers status{DOS_CHILD_STATUS, 0, 0, 0};
  dos(status);

  static const char HEX[] = "0123456789ABCDEF";
  uint8_t mode = bda_byte(BDA_VIDEO_MODE);
  char mode_text[4] = {HEX[mode >> 4], HEX[mode & 0xF], '\r', '\n'};
  uint16_t mode_file = create(arguments[1]);
  sink_write(static_cast<uint8_t>(mode_file), mode_text, sizeof mode_text);
  close(mode_file);

  finish(static_cast<uint8_t>(status.ax));
}
