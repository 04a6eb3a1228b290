; The 8086 startup of a translated test program: a .COM image whose
; translated code follows. It clears the direction flag and the zeroed
; storage, runs test_main and ends with its result as the exit status; the
; program writes through put_bytes (int 21h AH=40h to standard output).
cpu 8086
org 0x100

section .text
start:
    cld
    mov di, section..bss.start
    mov cx, test_bss_end
    sub cx, di
    xor al, al
    rep stosb
    call test_main
    mov ah, 0x4C
    int 0x21

; put_bytes(const char* bytes, uint16_t count)
put_bytes:
    push bp
    mov bp, sp
    mov dx, [bp + 4]
    mov cx, [bp + 6]
    mov bx, 1
    mov ah, 0x40
    int 0x21
    pop bp
    ret

%include "translated.asm"

section .bss
test_bss_end:
