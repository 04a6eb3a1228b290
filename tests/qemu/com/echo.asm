; Shows what the loader hands a program: the command tail on standard output
; between brackets, the device information of handles 1 and 2, what a write
; to a handle that is not open returns, and how often this copy of the
; program has run. Writes one line to standard error and ends with status 0.
bits 16
cpu 386
org 0x100

    mov si, text_open
    call print_text
    mov dx, 0x81                    ; the tail's text, its length at 0x80
    xor ch, ch
    mov cl, [0x80]
    mov bx, 1
    call write_handle
    mov si, text_close
    call print_text

    mov ax, 0x4400
    mov bx, 1
    int 0x21
    mov ax, dx
    call print_hex16
    mov si, text_space
    call print_text
    mov ax, 0x4400
    mov bx, 2
    int 0x21
    mov ax, dx
    call print_hex16

    mov si, text_bad_handle
    call print_text
    mov ah, 0x40
    mov bx, 5
    mov cx, 1
    mov dx, text_space
    int 0x21
    sbb dx, dx                      ; 0xFFFF when CF was set
    xchg ax, dx
    call print_hex16
    mov si, text_space
    call print_text
    mov ax, dx                      ; the error code
    call print_hex16

    inc byte [runs_of_this_copy]
    mov si, text_runs
    call print_text
    movzx ax, byte [runs_of_this_copy]
    call print_hex16
    mov si, text_newline
    call print_text

    mov bx, 2
    mov dx, text_stderr
    mov cx, text_stderr_end - text_stderr
    call write_handle

    mov ax, 0x4C00
    int 0x21

%include "com_io.inc"

text_open:       db "[", 0
text_close:      db "]", 10, "info ", 0
text_space:      db " ", 0
text_bad_handle: db 10, "bad-handle ", 0
text_runs:       db 10, "runs ", 0
text_newline:    db 10, 0
text_stderr:     db "to standard error", 13, 10
text_stderr_end:
runs_of_this_copy: db 0
