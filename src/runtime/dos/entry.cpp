// The first bytes of a .COM program built here; the linker script puts this
// entry at offset 0x100.
//
// DOS loads a .COM file at offset 0x100 of one segment and jumps there with
// CS = DS = ES = SS = that segment and SP near its top (0xFFFE when 64 KiB are
// free). The compiled code addresses the stack through ESP, whose high half
// DOS leaves undefined, and assumes a clear direction flag and zeroed static
// storage. FNINIT leaves the x87 rounding to nearest with a 64-bit
// significand, the precision the program's arithmetic is written for. Then
// dos_main runs; it ends the program and never returns.
asm(R"(
        .section .text.entry, "ax", @progbits
        .globl  dos_entry
dos_entry:
        cld
        movzwl  %sp, %esp
        andl    $-16, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        fninit
        calll   dos_main
)");
