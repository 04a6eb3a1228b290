; The hand-written side of the conventions test program: it reads arguments
; and results where the conventions put them, and hands them back as plain
; words for the program to print.
%include "start.asm"

section .text

; copy_argument_words(out, a, b, c, d, e, f): the ten words the caller
; pushed after `out`, as they lie from [SP+4] on after the CALL.
copy_argument_words:
    push bp
    mov bp, sp
    push si
    push di
    mov di, [bp + 4]
    lea si, [bp + 6]
    mov cx, 10
    rep movsw
    pop di
    pop si
    pop bp
    ret

; ax_of_NAME(v): calls the translated NAME(v) with junk in AX, BX, CX and DX
; and gives back the AX it returned, high byte and all.
%macro ax_of 1
ax_of_%1:
    push bp
    mov bp, sp
    push word [bp + 4]
    mov ax, 0xA5A5
    mov bx, ax
    mov cx, ax
    mov dx, ax
    call %1
    add sp, 2
    pop bp
    ret
%endmacro

ax_of narrow_u8
ax_of narrow_s8
ax_of is_nonzero

; combine(0x1234, 0x56789ABC, 0x0FEDCBA987654321), its result as returned.
result_of_combine:
    mov ax, 0x0FED
    push ax
    mov ax, 0xCBA9
    push ax
    mov ax, 0x8765
    push ax
    mov ax, 0x4321
    push ax
    mov ax, 0x5678
    push ax
    mov ax, 0x9ABC
    push ax
    mov ax, 0x1234
    push ax
    call combine
    add sp, 14
    ret

; 1 when move_block kept SI, DI and BP and left the direction flag clear.
move_block_keeps_registers:
    push bp
    push si
    push di
    mov si, 0x1234
    mov di, 0x5678
    mov bp, 0x9ABC
    call move_block
    xor ax, ax
    cmp si, 0x1234
    jne .changed
    cmp di, 0x5678
    jne .changed
    cmp bp, 0x9ABC
    jne .changed
    pushf
    pop bx
    test bx, 0x0400
    jnz .changed
    inc ax
.changed:
    pop di
    pop si
    pop bp
    ret
