; Times the status port's bits of a colour VGA mode with PIT channel 0 and
; writes the totals in hexadecimal, for the host to compare with the timing
; that the CRT controller's registers give:
;   registers misc XX sr01 XX cr00 XX cr06 XX cr07 XX
;                                      the registers that set the timing:
;                                      misc output, clocking mode, Horizontal
;                                      Total, Vertical Total and its overflow
;   line-ticks TTTTTTTT lines NNNN     NNNN line periods took TTTTTTTT ticks
;   alt-line-ticks TTTTTTTT lines NNNN the same with Horizontal Total + 14
;   frame-ticks TTTTTTTT frames NNNN   NNNN frame periods
; Lines are timed between rising edges of bit 0 (horizontal sync), LINES_PER_SPAN
; at a time from the first line after vertical retrace (bit 3 falling), so that
; no span reaches the next retrace, where bit 0 does not pulse.
bits 16
cpu 386
org 0x100

LINES_PER_SPAN  equ 400
LINE_SPANS      equ 64
FRAMES_PER_SPAN equ 2               ; 2 frames stay below 65536 ticks above 36 Hz
FRAME_SPANS     equ 8
HT_STEP         equ 14

    mov al, 0x34                    ; channel 0, low then high byte, mode 2
    out 0x43, al
    xor al, al                      ; reload 0 = 65536
    out 0x40, al
    out 0x40, al

    push ds
    mov ax, 0x40
    mov ds, ax
    mov dx, [0x63]                  ; CRT controller index port
    pop ds
    mov [crtc_port], dx
    add dx, 6
    mov [status_port], dx

    mov si, text_misc
    call print_text
    mov dx, 0x3CC                   ; misc output, read port
    in al, dx
    call print_hex8
    mov si, text_sr01
    call print_text
    mov dx, 0x3C4                   ; sequencer register 1, clocking mode
    mov al, 1
    out dx, al
    inc dx
    in al, dx
    call print_hex8
    mov si, text_cr00
    call print_text
    xor al, al
    call read_crtc
    mov [ht_found], al
    call print_hex8
    mov si, text_cr06
    call print_text
    mov al, 6
    call read_crtc
    call print_hex8
    mov si, text_cr07
    call print_text
    mov al, 7
    call read_crtc
    call print_hex8
    mov si, text_newline
    call print_text

    call time_lines
    mov si, text_line_ticks
    call print_line_total

    mov dx, [crtc_port]             ; unprotect registers 0x00-0x07
    mov al, 0x11
    out dx, al
    inc dx
    in al, dx
    mov [cr11_found], al
    and al, 0x7F
    out dx, al
    mov al, [ht_found]
    add al, HT_STEP
    call write_cr00
    call time_lines
    mov si, text_alt_line_ticks
    call print_line_total
    mov al, [ht_found]
    call write_cr00
    mov dx, [crtc_port]
    mov al, 0x11
    out dx, al
    inc dx
    mov al, [cr11_found]
    out dx, al

    call time_frames
    mov si, text_frame_ticks
    mov bx, text_frames
    mov cx, FRAMES_PER_SPAN * FRAME_SPANS
    call print_total

    mov ax, 0x4C00
    int 0x21

; Writes "NAME TTTTTTTT lines NNNN": the name at SI, the tick total EAX.
print_line_total:
    mov bx, text_lines
    mov cx, LINES_PER_SPAN * LINE_SPANS
    ; falls through

; Writes the name at SI, the tick total EAX, the text at BX, the count CX.
print_total:
    call print_text
    call print_hex32
    mov si, bx
    call print_text
    mov ax, cx
    call print_hex16
    mov si, text_newline
    jmp print_text

read_crtc:                          ; AL = index; returns AL = value
    mov dx, [crtc_port]
    out dx, al
    inc dx
    in al, dx
    ret

write_cr00:                         ; AL
    push ax
    mov dx, [crtc_port]
    xor al, al
    out dx, al
    inc dx
    pop ax
    out dx, al
    ret

; Returns in EAX the ticks of LINE_SPANS spans of LINES_PER_SPAN lines.
time_lines:
    xor esi, esi
    mov cx, LINE_SPANS
.span:
    push cx
    mov dx, [status_port]
    cli
    call wait_retrace_end
    call wait_sync_rise
    call latch
    mov bx, ax
    mov cx, LINES_PER_SPAN
.line:
    call wait_sync_rise
    loop .line
    call latch
    sti
    sub bx, ax
    movzx ebx, bx
    add esi, ebx
    pop cx
    loop .span
    mov eax, esi
    ret

wait_sync_rise:                     ; DX = status port
.high:
    in al, dx
    test al, 0x01
    jnz .high
.low:
    in al, dx
    test al, 0x01
    jz .low
    ret

; Returns in EAX the ticks of FRAME_SPANS spans of FRAMES_PER_SPAN frames,
; each from one end of vertical retrace to another.
time_frames:
    xor esi, esi
    mov cx, FRAME_SPANS
.span:
    push cx
    mov dx, [status_port]
    cli
    call wait_retrace_end
    call latch
    mov bx, ax
    mov cx, FRAMES_PER_SPAN
.frame:
    call wait_retrace_end
    loop .frame
    call latch
    sti
    sub bx, ax
    movzx ebx, bx
    add esi, ebx
    pop cx
    loop .span
    mov eax, esi
    ret

wait_retrace_end:                   ; DX = status port
.low:
    in al, dx
    test al, 0x08
    jz .low
.high:
    in al, dx
    test al, 0x08
    jnz .high
    ret

; AX = PIT channel 0's count, latched.
latch:
    xor al, al
    out 0x43, al
    in al, 0x40
    mov ah, al
    in al, 0x40
    xchg al, ah
    ret

%include "com_io.inc"

crtc_port:   dw 0
status_port: dw 0
ht_found:    db 0
cr11_found:  db 0
text_misc:           db "registers misc ", 0
text_sr01:           db " sr01 ", 0
text_cr00:           db " cr00 ", 0
text_cr06:           db " cr06 ", 0
text_cr07:           db " cr07 ", 0
text_line_ticks:     db "line-ticks ", 0
text_alt_line_ticks: db "alt-line-ticks ", 0
text_frame_ticks:    db "frame-ticks ", 0
text_lines:          db " lines ", 0
text_frames:         db " frames ", 0
text_newline:        db 10, 0
