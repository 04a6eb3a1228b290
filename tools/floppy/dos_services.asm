; The DOS services RASTIMER.COM asks for, on the boot disk:
;
;   int 21h AH=40h  write: BX handle, CX count, DS:DX buffer; returns AX = CX,
;                   CF clear. Handle 1 (standard output) goes to the screen,
;                   to COM1 and to the results; handle 2 (standard error) to
;                   the screen. Other handles: CF set, AX = 6 (invalid handle)
;   int 21h AX=4400h device information: handles 0, 1 and 2 are the console
;                   (DX = AX = 80D3h); others: CF set, AX = 6
;   int 21h AH=4Ch  end with status AL;  AH=00h and int 20h: end with 0
;   int 21h AH=30h  version: AX = 0005h (DOS 5.00), BX = CX = 0
;   int 21h AX=3306h true version: BX = 0005h, DX = 0
;   int 21h AH=25h  set vector: interrupt AL := DS:DX
;   int 2Fh         the multiplex interrupt: nobody answers (AX unchanged,
;                   so AX=1600h finds no Windows)
;
; Ctrl+C and Ctrl+Break as DOS takes them with BREAK OFF: before each write
; to the console the DOS looks for a Ctrl+Break since its last look (the
; BIOS calls int 1Bh on one) or a Ctrl+C keystroke (character 03h) first in
; the BIOS keyboard buffer, which it takes; finding one, it writes "^C" and
; a line end to the screen and calls int 23h with the caller's registers. A
; handler that returns lets the write go on; the DOS's own ends the program
; with status 0.
;
; Any other int 21h service ends the program with a message and status
; STATUS_UNSUPPORTED, so that a program asking for more fails plainly.
;
; int 10h passes through a hook of ours that notes each mode set: a mode set
; clears the screen, and the results cleared by one are shown again at the
; end.

DEVINFO_CONSOLE    equ 0x80D3       ; bit 7: a device; bits 0, 1: console in, out
ERROR_BAD_HANDLE   equ 6
STATUS_UNSUPPORTED equ 255
BDA_KEY_HEAD       equ 0x1A
BDA_KEY_TAIL       equ 0x1C
BDA_KEY_START      equ 0x80
BDA_KEY_END        equ 0x82
KEY_CTRL_C         equ 0x03

dos_service:
    cmp ah, 0x40
    je dos_write
    cmp ax, 0x4400
    je dos_device_info
    cmp ah, 0x4C
    je dos_terminate
    cmp ah, 0x30
    je dos_version
    cmp ax, 0x3306
    je dos_true_version
    cmp ah, 0x25
    je dos_set_vector
    test ah, ah
    je int20_terminate
    mov si, text_unsupported
    call print_text
    mov bx, ax
    mov al, bh
    call print_hex_byte
    mov al, bl
    call print_hex_byte
    mov si, text_unsupported_end
    call print_text
    mov al, STATUS_UNSUPPORTED
    jmp dos_terminate

; Interrupts stay enabled while the bytes go out, as under DOS: at 9600
; baud a line takes some 50 ms, longer than the BIOS clock's tick.
dos_write:
    sti
    cmp bx, 1
    je .console
    cmp bx, 2
    je .console
    mov ax, ERROR_BAD_HANDLE
    jmp dos_return_error
.console:
    call break_check
    push cx
    push si
    mov si, dx
    jcxz .written
.byte:
    mov al, [si]
    inc si
    call screen_put
    cmp bx, 1
    jne .next
    mov byte [cs:screen_cleared], 0
    call serial_put
    call results_put
.next:
    loop .byte
.written:
    pop si
    pop cx
    mov ax, cx
    jmp dos_return_ok

; Looks for Ctrl+C or Ctrl+Break before a write, as above.
break_check:
    push ax
    push bx
    push si
    push es
    cmp byte [cs:break_seen], 0
    jne .found
    mov ax, BDA_SEG
    mov es, ax
    mov bx, [es:BDA_KEY_HEAD]
    cmp bx, [es:BDA_KEY_TAIL]
    je .none
    cmp byte [es:bx], KEY_CTRL_C
    jne .none
    add bx, 2                       ; DOS reads the Ctrl+C keystroke
    cmp bx, [es:BDA_KEY_END]
    jb .taken
    mov bx, [es:BDA_KEY_START]
.taken:
    mov [es:BDA_KEY_HEAD], bx
.found:
    mov byte [cs:break_seen], 0
    mov si, text_ctrl_c
    call print_text
    pop es
    pop si
    pop bx
    pop ax
    int 0x23
    ret
.none:
    pop es
    pop si
    pop bx
    pop ax
    ret

; The DOS's own int 23h handler: the program ends where it stands, status 0.
default_break_service:
    xor al, al
    jmp dos_terminate

dos_device_info:
    cmp bx, 2
    ja .bad
    mov ax, DEVINFO_CONSOLE
    mov dx, ax
    jmp dos_return_ok
.bad:
    mov ax, ERROR_BAD_HANDLE
    jmp dos_return_error

multiplex_service:
    iret

; int 10h: a mode set (AH=00h) is noted, then the BIOS does the work.
video_service:
    test ah, ah
    jnz .bios
    mov byte [cs:screen_cleared], 1
.bios:
    jmp far [cs:bios_video_vector]

%include "dos_answers.asm"

int20_terminate:
    xor al, al
dos_terminate:                      ; AL = exit status
    cli
    mov bx, cs
    mov ds, bx
    mov es, bx
    mov ss, bx
    mov sp, dos_stack_top
    sti
    cld
    jmp program_ended

; Points the vectors the program's services come through at this DOS.
hook_vectors:
    push ax
    push es
    xor ax, ax
    mov es, ax
    mov ax, [es:0x10 * 4]
    mov [bios_video_vector], ax
    mov ax, [es:0x10 * 4 + 2]
    mov [bios_video_vector + 2], ax
    cli
    mov word [es:0x10 * 4], video_service
    mov [es:0x10 * 4 + 2], cs
    mov word [es:0x1B * 4], break_key_service
    mov [es:0x1B * 4 + 2], cs
    mov word [es:0x20 * 4], int20_terminate
    mov [es:0x20 * 4 + 2], cs
    mov word [es:0x21 * 4], dos_service
    mov [es:0x21 * 4 + 2], cs
    mov word [es:0x23 * 4], default_break_service
    mov [es:0x23 * 4 + 2], cs
    mov word [es:0x2F * 4], multiplex_service
    mov [es:0x2F * 4 + 2], cs
    sti
    pop es
    pop ax
    ret

bios_video_vector:    dd 0
break_seen:           db 0
screen_cleared:       db 0
text_ctrl_c:          db "^C", 13, 10, 0
text_unsupported:     db 13, 10, "RASTDOS: int 21h AX=", 0
text_unsupported_end: db "h is not a service of this DOS", 13, 10, 0
