; Reads keystrokes with int 16h AH=00h until the key q and writes one line for
; each: the keystroke word and the BIOS timer ticks since the program began,
; both in hexadecimal.
bits 16
cpu 386
org 0x100

    push ds
    mov ax, 0x40
    mov ds, ax
    mov ebx, [0x6C]                 ; BIOS tick count
    pop ds
    mov [start_tick], ebx
next_key:
    xor ah, ah
    int 0x16
    mov cx, ax
    push ds
    mov ax, 0x40
    mov ds, ax
    mov ebx, [0x6C]
    pop ds
    sub ebx, [start_tick]
    mov ax, cx
    call print_hex16
    mov si, text_space
    call print_text
    mov ax, bx
    call print_hex16
    mov si, text_newline
    call print_text
    cmp cl, 'q'
    jne next_key
    mov ax, 0x4C00
    int 0x21

%include "com_io.inc"

start_tick: dd 0
text_space:   db " ", 0
text_newline: db 10, 0
