; Calls the hardware operations and the output sink as the translated
; program calls them, each argument byte with a high byte of garbage, and
; writes what they return. By the first letter of the command tail after its
; blank:
;   s  standard output and error: "devices X Y" (sink_is_device of handles 1
;      and 2), a line to standard error, writes of no bytes and to a handle
;      that is not open, and a text written through the sink in two calls
;   t  the sink's line ends: the writes of sink_texts, each in one call
;   k  keys: for each keystroke until q, key_waiting twice (nothing may be
;      taken) and key_take: "waiting XXXX XXXX key XXXX"
;   v  video and ports: mode 13h set, "mode XXXX memory XXXX crtc XXXX cr00 XXXX"
;      (bda_byte 49h, memory_byte 0044h:0009h, bda_word 63h, port_in 3D5h
;      after port_out 3D4h, 00h),
;      the same after mode 3, and "if X X": the interrupt flag after
;      interrupts_off and after interrupts_on
;   h  the host queries: "dos XXXX true XXXX mux XXXX XXXX" (dos_version,
;      dos_true_version, multiplex of 1600h and of 4680h)
; Every case ends with "broke XXXX": the calls after which a register the
; callee must keep had changed.

cpu 8086

GARBAGE equ 0xA500                  ; the high byte of every byte argument

%include "checked_call.inc"

section .text

_Z18split_command_tailPKchPcPS1_:
    xor ax, ax
    ret

_Z13rastimer_mainiPPc:
    push bp
    push si
    push di
    mov al, [0x82]
    cmp al, 's'
    je sink_case
    cmp al, 't'
    je line_end_case
    cmp al, 'k'
    je keys_case
    cmp al, 'v'
    je video_case
    cmp al, 'h'
    je host_case
finish:
    mov si, text_broke
    mov ax, [calls_that_broke]
    call print_named_hex16
    mov si, text_newline
    call print_text
    xor ax, ax
    pop di
    pop si
    pop bp
    ret

sink_case:
    mov si, text_devices
    call print_text
    mov ax, GARBAGE | 1
    push ax
    CHECKED_CALL _Z14sink_is_deviceh, 2
    call print_hex16
    mov si, text_space
    call print_text
    mov ax, GARBAGE | 2
    push ax
    CHECKED_CALL _Z14sink_is_deviceh, 2
    call print_hex16
    mov si, text_newline
    call print_text

    mov ax, text_to_stderr_end - text_to_stderr
    push ax
    mov ax, text_to_stderr
    push ax
    mov ax, GARBAGE | 2
    push ax
    CHECKED_CALL _Z10sink_writehPKct, 6
    xor ax, ax                      ; no bytes
    push ax
    mov ax, text_two_calls
    push ax
    mov ax, GARBAGE | 1
    push ax
    CHECKED_CALL _Z10sink_writehPKct, 6
    mov ax, 1                       ; a handle that is not open
    push ax
    mov ax, text_two_calls
    push ax
    mov ax, GARBAGE | 5
    push ax
    CHECKED_CALL _Z10sink_writehPKct, 6
    mov ax, 4
    push ax
    mov ax, text_two_calls
    push ax
    mov ax, GARBAGE | 1
    push ax
    CHECKED_CALL _Z10sink_writehPKct, 6
    mov ax, text_two_calls_end - text_two_calls - 4
    push ax
    mov ax, text_two_calls + 4
    push ax
    mov ax, GARBAGE | 1
    push ax
    CHECKED_CALL _Z10sink_writehPKct, 6
    jmp finish

line_end_case:
    mov si, sink_texts
.next:
    lodsw                           ; the handle, 0 at the end
    test ax, ax
    jz finish
    mov bx, ax
    lodsw                           ; the text's length
    push ax
    push si
    or bx, GARBAGE
    push bx
    add si, ax
    mov [sink_texts_next], si
    CHECKED_CALL _Z10sink_writehPKct, 6
    mov si, [sink_texts_next]
    jmp .next

keys_case:
.wait:
    CHECKED_CALL _Z11key_waitingv, 0
    test ax, ax
    jz .wait
    mov si, text_waiting
    call print_named_hex16
    CHECKED_CALL _Z11key_waitingv, 0
    mov si, text_space
    call print_named_hex16
    CHECKED_CALL _Z8key_takev, 0
    mov si, text_key
    call print_named_hex16
    mov si, text_newline
    call print_text
    cmp al, 'q'
    jne .wait
    jmp finish

video_case:
    mov ax, GARBAGE | 0x13
    call show_mode
    mov ax, GARBAGE | 0x03
    call show_mode
    mov si, text_if
    call print_text
    CHECKED_CALL _Z14interrupts_offv, 0
    call print_interrupt_flag
    CHECKED_CALL _Z13interrupts_onv, 0
    call print_interrupt_flag
    mov si, text_newline
    call print_text
    jmp finish

host_case:
    CHECKED_CALL _Z11dos_versionv, 0
    mov si, text_dos
    call print_named_hex16
    CHECKED_CALL _Z16dos_true_versionv, 0
    mov si, text_true
    call print_named_hex16
    mov ax, 0x1600
    push ax
    CHECKED_CALL _Z9multiplext, 2
    mov si, text_mux
    call print_named_hex16
    mov ax, 0x4680
    push ax
    CHECKED_CALL _Z9multiplext, 2
    mov si, text_space
    call print_named_hex16
    mov si, text_newline
    call print_text
    jmp finish

; Sets mode AL and writes "mode XXXX crtc XXXX cr00 XXXX".
show_mode:
    push ax
    CHECKED_CALL _Z13bios_mode_seth, 2
    mov ax, 0x49
    push ax
    CHECKED_CALL _Z8bda_bytet, 2
    mov si, text_mode
    call print_named_hex16
    mov ax, 0x0009                  ; 0044:0009 is 0040:0049, the mode byte
    push ax
    mov ax, 0x0044
    push ax
    CHECKED_CALL _Z11memory_bytett, 4
    mov si, text_memory
    call print_named_hex16
    mov ax, 0x63
    push ax
    CHECKED_CALL _Z8bda_wordt, 2
    mov si, text_crtc
    call print_named_hex16
    mov ax, GARBAGE | 0x00          ; register 0x00, Horizontal Total
    push ax
    mov ax, 0x3D4
    push ax
    CHECKED_CALL _Z8port_outth, 4
    mov ax, 0x3D5
    push ax
    CHECKED_CALL _Z7port_int, 2
    mov si, text_cr00
    call print_named_hex16
    mov si, text_newline
    jmp print_text

print_interrupt_flag:
    pushf
    pop ax
    mov cl, 9
    shr ax, cl
    and ax, 1
    mov si, text_space
    jmp print_named_hex16

%include "print86.inc"

section .data

text_devices:    db "devices ", 0
text_space:      db " ", 0
text_newline:    db 10, 0
text_broke:      db "broke ", 0
text_waiting:    db "waiting ", 0
text_key:        db " key ", 0
text_mode:       db "mode ", 0
text_memory:     db " memory ", 0
text_crtc:       db " crtc ", 0
text_cr00:       db " cr00 ", 0
text_if:         db "if", 0
text_dos:        db "dos ", 0
text_true:       db " true ", 0
text_mux:        db " mux ", 0
text_to_stderr:  db "to standard error", 10
text_to_stderr_end:
text_two_calls:  db "one text in two writes", 10
text_two_calls_end:

; The writes of the line end case: the handle, the length, the bytes; a
; handle of 0 ends them.
%macro SINK_TEXT 2+
    dw %1, %%end - %%start
%%start:
    db %2
%%end:
%endmacro

sink_texts:
    SINK_TEXT 1, "a line", 10
    SINK_TEXT 1, "CR LF stays", 13, 10, "a CR stays", 13
    SINK_TEXT 1, 10                 ; follows the CR that ended the last write
    SINK_TEXT 2, "progress", 13
    SINK_TEXT 1, 10                 ; standard output's last byte was an LF
    SINK_TEXT 2, 10                 ; follows standard error's CR
    dw 1, 512                       ; the console's longest write, all LFs
    times 512 db 10
    dw 1, 513                       ; one more than that
    times 513 db 10
    dw 0

section .bss

sink_texts_next: resw 1

%include "break_stubs.inc"
