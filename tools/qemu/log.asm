; Output bytes to the UARTs and to the debug console, and the loader's log on
; COM2: one event per line, words of text and numbers in hexadecimal. Every
; routine keeps all registers; strings are read from CS.

; Sets both UARTs to 115200 baud, 8 data bits, no parity, one stop bit, FIFO on,
; no interrupts.
uarts_init:
    push dx
    mov dx, COM1_BASE
    call uart_init
    mov dx, COM2_BASE
    call uart_init
    pop dx
    ret

uart_init:                          ; DX = base port
    push ax
    push dx
    inc dx                          ; +1 interrupt enable
    xor al, al
    out dx, al
    add dx, 2                       ; +3 line control: divisor latch access
    mov al, 0x80
    out dx, al
    sub dx, 3                       ; +0 divisor low: 1 (115200 baud)
    mov al, 1
    out dx, al
    inc dx                          ; +1 divisor high
    xor al, al
    out dx, al
    add dx, 2                       ; +3 line control: 8N1
    mov al, 0x03
    out dx, al
    dec dx                          ; +2 FIFO control: enable and clear
    mov al, 0x07
    out dx, al
    add dx, 2                       ; +4 modem control: DTR, RTS
    mov al, 0x03
    out dx, al
    pop dx
    pop ax
    ret

; Sends AL through the UART at base port DX once its transmit register is empty.
uart_put:
    push ax
    push dx
    mov ah, al
    add dx, UART_LSR
.wait:
    in al, dx
    test al, UART_LSR_THRE
    jz .wait
    sub dx, UART_LSR
    mov al, ah
    out dx, al
    pop dx
    pop ax
    ret

log_char:                           ; AL
    push dx
    mov dx, COM2_BASE
    call uart_put
    pop dx
    ret

log_text:                           ; CS:SI, zero-terminated
    push ax
    push si
.next:
    mov al, [cs:si]
    test al, al
    jz .done
    call log_char
    inc si
    jmp .next
.done:
    pop si
    pop ax
    ret

log_space:
    push ax
    mov al, ' '
    call log_char
    pop ax
    ret

log_newline:
    push ax
    mov al, 10
    call log_char
    pop ax
    ret

log_hex4:                           ; low four bits of AL
    push ax
    and al, 0x0F
    add al, '0'
    cmp al, '9'
    jbe .digit
    add al, 'A' - '0' - 10
.digit:
    call log_char
    pop ax
    ret

log_hex8:                           ; AL, two digits
    push ax
    ror al, 4
    call log_hex4
    rol al, 4
    call log_hex4
    pop ax
    ret

log_hex16:                          ; AX, four digits
    xchg al, ah
    call log_hex8
    xchg al, ah
    call log_hex8
    ret

; Logs the name at CS:SI and, after a space, the word AX: "name XXXX".
log_named_word:
    call log_text
    call log_space
    jmp log_hex16

; Logs the name at CS:SI and the byte AL: "name XX".
log_named_byte:
    call log_text
    call log_space
    jmp log_hex8

; Ends the line with " tick XXXX", the keystroke script's tick count.
log_tick_newline:
    push ax
    push si
    mov si, text_tick
    call log_space
    mov ax, [cs:ticks]
    call log_named_word
    call log_newline
    pop si
    pop ax
    ret

text_tick: db "tick", 0
