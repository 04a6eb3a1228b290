; Times the colour status port's bits through the platform's edge waits and
; samples, called as the translated span timer calls them, and writes the
; totals in hexadecimal for the host to compare with QEMU's VGA timing. By the
; first letter of the command tail after its blank:
;   t  "line-ticks TTTTTTTT spans NNNN": LINE_SPANS line spans, each from the
;      end of vertical retrace (bit 3 falling), 192 lines long as
;      T1 + T2 - T0 - T3 of sample_rising_edges on bit 0 with 192 between;
;      "frame-ticks TTTTTTTT spans NNNN": FRAME_SPANS spans of 2 frames from
;      sample_falling_edges on bit 3; "frame-zero XXXX": one span with no
;      frame between, which times one frame against one frame
;   d  waits on bit 7, which the VGA never sets, the PIT programmed as the
;      program programs it: "dead XXXX ticks XXXX" for
;      wait_rising, wait_falling and sample_rising_edges, each its result and
;      the BIOS timer ticks it took, with interrupts enabled
; Every case ends with "broke XXXX", as in platform_probe.asm.

cpu 8086

STATUS_PORT    equ 0x3DA
LINE_BIT       equ 0x01
FRAME_BIT      equ 0x08
DEAD_BIT       equ 0x80
LINES_PER_SPAN equ 192
LINE_SPANS     equ 64
FRAME_SPANS    equ 8
FRAMES         equ 2
BDA_TICKS      equ 0x6C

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
    cmp al, 't'
    je timing_case
    cmp al, 'd'
    je dead_case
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

; port_out(AX port, DL value)
out_byte:
    xor dh, dh
    push dx
    push ax
    CHECKED_CALL _Z8port_outth, 4
    ret

timing_case:
    call program_pit
    jmp timing_spans

; Channel 0 counting down by one a tick, as the program programs it: the
; waits count their time by it.
program_pit:
    mov ax, 0x43                    ; channel 0, low then high byte, mode 2
    mov dl, 0x34
    call out_byte
    mov ax, 0x40                    ; reload 0: 65536
    xor dl, dl
    call out_byte
    mov ax, 0x40
    xor dl, dl
    call out_byte
    ret

timing_spans:
    mov word [spans_left], LINE_SPANS
.line_span:
    CHECKED_CALL _Z14interrupts_offv, 0
    mov ax, FRAME_BIT
    push ax
    mov ax, STATUS_PORT
    push ax
    CHECKED_CALL _Z12wait_fallingth, 4
    mov bx, LINES_PER_SPAN
    mov cx, LINE_BIT
    call sample_span_rising
    CHECKED_CALL _Z13interrupts_onv, 0
    call add_span
    dec word [spans_left]
    jnz .line_span
    mov si, text_line_ticks
    mov ax, LINE_SPANS
    call print_total

    mov word [total_low], 0
    mov word [total_high], 0
    mov word [spans_left], FRAME_SPANS
.frame_span:
    CHECKED_CALL _Z14interrupts_offv, 0
    mov bx, FRAMES
    call sample_span_falling
    CHECKED_CALL _Z13interrupts_onv, 0
    call add_span
    dec word [spans_left]
    jnz .frame_span
    mov si, text_frame_ticks
    mov ax, FRAME_SPANS
    call print_total

    CHECKED_CALL _Z14interrupts_offv, 0
    xor bx, bx
    call sample_span_falling
    CHECKED_CALL _Z13interrupts_onv, 0
    call span_value
    mov si, text_frame_zero
    call print_named_hex16
    mov si, text_newline
    call print_text
    jmp finish

; sample_rising_edges(STATUS_PORT, CX mask, BX between, &samples): AX the result.
sample_span_rising:
    mov ax, samples
    push ax
    push bx
    or cx, GARBAGE_HIGH
    push cx
    mov ax, STATUS_PORT
    push ax
    CHECKED_CALL _Z19sample_rising_edgesthtP11SpanSamples, 8
    ret

; sample_falling_edges(STATUS_PORT, FRAME_BIT, BX between, &samples).
sample_span_falling:
    mov ax, samples
    push ax
    push bx
    mov ax, GARBAGE_HIGH | FRAME_BIT
    push ax
    mov ax, STATUS_PORT
    push ax
    CHECKED_CALL _Z20sample_falling_edgesthtP11SpanSamples, 8
    ret

GARBAGE_HIGH equ 0x5A00

; AX = T1 + T2 - T0 - T3.
span_value:
    mov ax, [samples + 2]
    add ax, [samples + 4]
    sub ax, [samples]
    sub ax, [samples + 6]
    ret

add_span:
    call span_value
    add [total_low], ax
    adc word [total_high], 0
    ret

; Writes "NAME TTTTTTTT spans NNNN": the name at SI, the total, AX spans.
print_total:
    push ax
    mov ax, [total_high]
    call print_named_hex16
    mov ax, [total_low]
    call print_hex16
    mov si, text_spans
    pop ax
    call print_named_hex16
    mov si, text_newline
    jmp print_text

dead_case:
    call program_pit
    call ticks_now
    mov ax, GARBAGE_HIGH | DEAD_BIT
    push ax
    mov ax, STATUS_PORT
    push ax
    CHECKED_CALL _Z11wait_risingth, 4
    call print_dead
    call ticks_now
    mov ax, GARBAGE_HIGH | DEAD_BIT
    push ax
    mov ax, STATUS_PORT
    push ax
    CHECKED_CALL _Z12wait_fallingth, 4
    call print_dead
    call ticks_now
    mov bx, LINES_PER_SPAN
    mov cx, DEAD_BIT
    call sample_span_rising
    call print_dead
    jmp finish

; [ticks_start] = the BIOS timer ticks now.
ticks_now:
    mov ax, BDA_TICKS
    push ax
    CHECKED_CALL _Z8bda_wordt, 2
    mov [ticks_start], ax
    ret

; Writes "dead XXXX ticks XXXX": AX, and the ticks since ticks_now.
print_dead:
    mov si, text_dead
    call print_named_hex16
    mov ax, BDA_TICKS
    push ax
    CHECKED_CALL _Z8bda_wordt, 2
    sub ax, [ticks_start]
    mov si, text_ticks
    call print_named_hex16
    mov si, text_newline
    jmp print_text

%include "print86.inc"

section .data

text_broke:       db "broke ", 0
text_newline:     db 10, 0
text_line_ticks:  db "line-ticks ", 0
text_frame_ticks: db "frame-ticks ", 0
text_frame_zero:  db "frame-zero ", 0
text_spans:       db " spans ", 0
text_dead:        db "dead ", 0
text_ticks:       db " ticks ", 0

section .bss

samples:     resw 4
spans_left:  resw 1
total_low:   resw 1
total_high:  resw 1
ticks_start: resw 1

%include "break_stubs.inc"
