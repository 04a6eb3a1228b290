// The first bytes of a .COM program built here; the linker script puts this
// entry at offset 0x100.
//
// DOS loads a .COM file at offset 0x100 of one segment and jumps there with
// CS = DS = ES = SS = that segment and SP near its top (0xFFFE when 64 KiB are
// free).
//
// The compiled program is 386 code, which an 8086, 8088, 80186 or 80286 would
// run as garbage, so the entry first finds out which processor it runs on,
// in instructions every 8086 executes (the assembler is told to refuse any
// other). The test is the one the FLAGS register allows in real mode: write
// 1 to bits 12-15 and read them back.
//   8086, 8088, 80186 (and NEC V20/V30): bits 12-15 always read 1: 0xF000.
//   80286 in real mode: they cannot be set and read 0: 0x0000.
//   386 and later: IOPL and NT (bits 12-14) take the write and bit 15 reads
//   0: 0x7000. In virtual-8086 mode with IOPL 3 (under a memory manager)
//   POPF leaves IOPL as it is: 0x3000 or 0x7000, still neither all 0 nor
//   all 1.
// So a 386 or later is a value from 0x1000 to 0x7000, which one unsigned
// comparison decides. FLAGS are then put back as found. On an older
// processor one line goes to standard error and the program ends with
// status 3.
//
// On a 386 or later: the compiled code addresses the stack through ESP,
// whose high half DOS leaves undefined, and assumes a clear direction flag
// and zeroed static storage. Then dos_main runs; it ends the program and
// never returns.
asm(R"(
        .section .text.entry, "ax", @progbits
        .code16
        .arch   i8086
        .globl  dos_entry
        .globl  cpu_check_decision
        .globl  cpu_check_end
dos_entry:
        pushf
        popw    %bx
        movw    %bx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %bx
        popf
        andw    $0xF000, %ax
        subw    $0x1000, %ax
        cmpw    $0x7000, %ax
cpu_check_decision:
        jb      cpu_check_passed

        movw    $0x4000, %ax
        movw    $2, %bx
        movw    $cpu_refusal_text_end - cpu_refusal_text, %cx
        movw    $cpu_refusal_text, %dx
        int     $0x21
        movw    $0x4C03, %ax
        int     $0x21
cpu_check_end:

        .arch   default
        .code16gcc
cpu_check_passed:
        cld
        movzwl  %sp, %esp
        andl    $-16, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        calll   dos_main

        .section .rodata.cpu_refusal, "a", @progbits
cpu_refusal_text:
        .ascii  "RASTIMER: this program needs a 386 or later processor.\r\n"
cpu_refusal_text_end:
)");
