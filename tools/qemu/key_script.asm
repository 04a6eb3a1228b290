; The keystroke script. Keys sent from outside the machine arrive at virtual
; times nobody can predict, so the keystrokes are typed from inside: this hook
; on the BIOS timer tick (int 1Ch, called by the BIOS int 08h handler after it
; has counted the tick, about 54.9 ms apart at the BIOS rate) counts ticks from
; the start of the first run and, when the count reaches an entry's tick,
; places the entry's keystroke word (scan code high, character low) in the
; BIOS keyboard buffer as the keyboard interrupt would. The BIOS rate stays
; when a program reprograms PIT channel 0 with reload 65536, the BIOS's own.
;
; key_script (from the parameters): pairs of words, tick then keystroke, in
; rising tick order, ended by a tick of 0xFFFF. The keystroke 0000h stands
; for Ctrl+Break, typed as the BIOS's keyboard interrupt takes it: the buffer
; emptied, bit 7 of BDA byte 0x71 set, int 1Bh called, then the keystroke
; 0000h stored.

key_tick:
    push ax
    push bx
    push es
    inc word [cs:ticks]
.next_entry:
    mov bx, [cs:next_key]
    mov ax, [cs:bx]
    cmp ax, 0xFFFF
    je .chain
    cmp ax, [cs:ticks]
    ja .chain
    mov ax, [cs:bx + 2]
    add word [cs:next_key], 4
    test ax, ax
    jnz .put
    call ctrl_break
.put:
    call key_put
    jmp .next_entry
.chain:
    pop es
    pop bx
    pop ax
    jmp far [cs:old_timer_hook]

; Puts the keystroke AX at the tail of the BIOS keyboard buffer, a ring of
; words from BDA_KEY_START to BDA_KEY_END; one slot always stays free, so a
; full buffer drops the keystroke (the BIOS beeps instead).
key_put:
    push bx
    push si
    push es
    mov bx, BDA_SEG
    mov es, bx
    mov bx, [es:BDA_KEY_TAIL]
    lea si, [bx + 2]
    cmp si, [es:BDA_KEY_END]
    jb .no_wrap
    mov si, [es:BDA_KEY_START]
.no_wrap:
    cmp si, [es:BDA_KEY_HEAD]
    je .full
    mov [es:bx], ax
    mov [es:BDA_KEY_TAIL], si
    mov si, text_key
    jmp .log
.full:
    mov si, text_key_dropped
.log:                               ; "key XXXX crtc00 XX tick XXXX"
    call log_named_word
    call log_space
    push ax
    call read_crtc00
    mov si, text_crtc00
    call log_named_byte
    pop ax
    call log_tick_newline
    pop es
    pop si
    pop bx
    ret

ctrl_break:
    push ax
    push es
    mov ax, BDA_SEG
    mov es, ax
    mov ax, [es:BDA_KEY_TAIL]
    mov [es:BDA_KEY_HEAD], ax
    or byte [es:BDA_BREAK_FLAG], 0x80
    int 0x1B
    pop es
    pop ax
    ret

ticks:          dw 0                ; timer ticks since the first run began
next_key:       dw key_script       ; next entry of the script
old_timer_hook: dd 0

text_key:         db "key", 0
text_key_dropped: db "key-dropped", 0
