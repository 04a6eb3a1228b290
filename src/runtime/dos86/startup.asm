; The first bytes of the 8086 build's .COM image.
;
; DOS loads a .COM file at offset 0x100 of one segment and jumps there with
; CS = DS = ES = SS = that segment and SP near the top of the memory it gave
; (0xFFFE when 64 KiB or more are free). The program segment prefix (PSP)
; below the image holds what this startup reads:
;   0x02  word: the first segment past the memory DOS gave the program
;   0x80  byte: the length of the command tail, 0 to 127
;   0x81  the command tail: the text after the program's name as typed
;         (without any redirection), ended by a carriage return
;
; The startup checks that the memory holds the image, its zeroed storage and
; a stack of STACK_MIN_BYTES, puts the stack at the top of that memory (the
; top of the segment when DOS gave 64 KiB or more), zeroes the storage,
; splits the command tail into arguments with the program's own
; split_command_tail, calls rastimer_main(argc, argv) with argv[0] the
; program's name and argv[argc] a null pointer, and ends the program with
; int 21h AH=4Ch and the status rastimer_main returned. Before that it hooks
; int 23h, which DOS calls when it finds Ctrl+C or Ctrl+Break at one of its
; checks (com_break below); DOS puts the vector back from the PSP when the
; program ends.

cpu 8086

PSP_MEMORY_TOP   equ 0x02
PSP_TAIL_LENGTH  equ 0x80
PSP_TAIL_TEXT    equ 0x81

; The longest tail DOS passes is 127 bytes; every argument takes at least one
; byte of it and one separator, so there are at most 64 arguments.
COMMAND_TAIL_MAX      equ 127
COMMAND_TAIL_ARGS_MAX equ (COMMAND_TAIL_MAX + 1) / 2

STACK_MIN_BYTES  equ 4096
PARAGRAPHS_64K   equ 0x1000
EXIT_NO_MEMORY   equ 4
EXIT_BROKEN      equ 5              ; Ctrl+C or Ctrl+Break (src/driver/break_exit.h)

DOS_WRITE        equ 0x40           ; AH: write CX bytes at DS:DX to handle BX
DOS_EXIT         equ 0x4C           ; AH: end the program with status AL
DOS_SET_VECTOR   equ 0x25           ; AH: interrupt vector AL := DS:DX
DOS_BREAK_VECTOR equ 0x23           ; DOS's Ctrl+C exit
HANDLE_STDERR    equ 2

section .text

com_start:
    cld
    mov bx, bss_end
    add bx, STACK_MIN_BYTES         ; a carry would be past the segment's
    jc .no_memory                   ; top; 0x10000 itself still fits
    ; The memory DOS gave, in paragraphs from our segment; from 64 KiB on,
    ; all of the segment is ours and the stack's top is 0x10000 (SP = 0).
    mov ax, [PSP_MEMORY_TOP]
    mov cx, cs
    sub ax, cx
    cmp ax, PARAGRAPHS_64K
    jae .whole_segment
    mov cl, 4
    shl ax, cl                      ; bytes below the top of our memory
    cmp bx, ax
    ja .no_memory
    jmp .stack
.whole_segment:
    xor ax, ax
.stack:
    mov sp, ax                      ; one instruction: no interrupt sees a
                                    ; half-moved stack
    mov di, section..bss.start
    mov cx, bss_end
    sub cx, di
    xor al, al
    rep stosb

    mov ax, DOS_SET_VECTOR << 8 | DOS_BREAK_VECTOR
    mov dx, com_break
    int 0x21

    mov word [com_argument_vector], com_program_name
    mov ax, com_argument_vector + 2 ; split_command_tail(tail, length, text, args)
    push ax
    mov ax, com_argument_text
    push ax
    mov al, [PSP_TAIL_LENGTH]
    xor ah, ah
    push ax
    mov ax, PSP_TAIL_TEXT
    push ax
    call _Z18split_command_tailPKchPcPS1_
    add sp, 8
    xor ah, ah                      ; the count, 0 to 64
    mov bx, ax
    shl bx, 1
    mov word [com_argument_vector + 2 + bx], 0
    inc ax                          ; argc: the name and the arguments
    mov bx, com_argument_vector
    push bx
    push ax
    call _Z13rastimer_mainiPPc      ; rastimer_main(argc, argv)
    add sp, 4
.exit:
    mov ah, DOS_EXIT                ; AL: the status
    int 0x21

.no_memory:
    mov ah, DOS_WRITE
    mov bx, HANDLE_STDERR
    mov cx, com_text_no_memory_end - com_text_no_memory
    mov dx, com_text_no_memory
    int 0x21
    mov al, EXIT_NO_MEMORY
    jmp .exit

; int 23h: DOS found Ctrl+C or Ctrl+Break at one of its checks, within an
; int 21h call of ours, and calls this with our registers and our stack as
; at that call. The 8086 body of rastimer_break (src/driver/break_exit.h):
; registers 0x00 and 0x11 of the CRT controller back as crtc_guard holds
; them (timing/crtc_guard.h: the index port at offset 0, 0 when nothing is
; to be put back; register 0x00's value at 2; register 0x11's at 3, 0xFF
; when it was never written), the keyboard buffer emptied, standard output
; written out, and the end with EXIT_BROKEN.
com_break:
    mov dx, [crtc_guard]
    test dx, dx
    jz .registers_done
    xor al, al                      ; OUT DX, AX: the index at DX, the
    mov ah, [crtc_guard + 2]        ; value at DX + 1
    out dx, ax
    mov ah, [crtc_guard + 3]
    cmp ah, 0xFF
    je .registers_done
    mov al, 0x11
    out dx, ax
.registers_done:
    call _Z10flush_keysv
    call _Z13console_flushv
    mov al, EXIT_BROKEN
    jmp com_start.exit

section .data

com_program_name:   db "RASTIMER", 0
com_text_no_memory: db "RASTIMER: not enough memory", 13, 10
com_text_no_memory_end:

section .bss

com_argument_text:   resb COMMAND_TAIL_MAX + 1  ; 128 bytes: the vector stays word-aligned
; The program's name, the arguments and a closing null pointer.
com_argument_vector: resw COMMAND_TAIL_ARGS_MAX + 2
