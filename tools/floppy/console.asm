; Where the small DOS's text goes: the screen through the BIOS's teletype
; service, which moves the cursor as a DOS console does (a CR to column 0,
; an LF down a row, scrolling at the bottom); COM1, when the BIOS found a
; serial port there and it answers; and the results buffer, which becomes
; RESULTS.TXT. Every routine keeps all registers and reads its variables
; through CS, so that it serves a caller whatever DS holds.

BDA_SEG          equ 0x0040
BDA_COM1_BASE    equ 0x00           ; word: COM1's ports, 0 when none was found
BDA_ACTIVE_PAGE  equ 0x62           ; byte: the display page shown
UART_DATA        equ 0
UART_IER         equ 1
UART_LCR         equ 3
UART_MCR         equ 4
UART_LSR         equ 5
UART_LSR_THRE    equ 0x20           ; the transmit register takes a byte
UART_LCR_DLAB    equ 0x80
UART_LCR_8N1     equ 0x03
UART_MCR_DTR_RTS equ 0x03
UART_DIVISOR_9600 equ 12            ; from the UART's 1.8432 MHz / 16
; Reads of the line status before a port is given up: some 60 ms even on
; a fast PC's ISA bus, over fifty times a byte's time at 9600 baud.
UART_WAIT_READS  equ 0xFFFF
TELETYPE_GREY    equ 0x07           ; the colour of text in graphics modes

; COM1 at 9600 baud, 8 data bits, no parity, one stop bit, no interrupts,
; when the BIOS names a port and its line status reads as a UART's (a
; missing port's bus reads FFh).
serial_init:
    push ax
    push dx
    push es
    mov ax, BDA_SEG
    mov es, ax
    mov dx, [es:BDA_COM1_BASE]
    test dx, dx
    jz .done
    add dx, UART_LSR
    in al, dx
    cmp al, 0xFF
    je .done
    sub dx, UART_LSR - UART_IER
    xor al, al
    out dx, al
    add dx, UART_LCR - UART_IER
    mov al, UART_LCR_DLAB
    out dx, al
    sub dx, UART_LCR                ; the divisor latch, low byte
    mov al, UART_DIVISOR_9600
    out dx, al
    inc dx
    xor al, al
    out dx, al
    add dx, UART_LCR - 1
    mov al, UART_LCR_8N1
    out dx, al
    inc dx                          ; UART_MCR
    mov al, UART_MCR_DTR_RTS
    out dx, al
    sub dx, UART_MCR
    mov [cs:serial_base], dx
.done:
    pop es
    pop dx
    pop ax
    ret

; AL to COM1, once the transmit register is free. A port that never frees
; it is given up, so that a broken UART cannot hang the run.
serial_put:
    push ax
    push cx
    push dx
    mov dx, [cs:serial_base]
    test dx, dx
    jz .done
    mov ah, al
    add dx, UART_LSR
    mov cx, UART_WAIT_READS
.wait:
    in al, dx
    test al, UART_LSR_THRE
    jnz .ready
    loop .wait
    mov word [cs:serial_base], 0
    jmp .done
.ready:
    sub dx, UART_LSR
    mov al, ah
    out dx, al
.done:
    pop dx
    pop cx
    pop ax
    ret

; AL on the screen, at the cursor of the page shown.
screen_put:
    push ax
    push bx
    push es
    mov bx, BDA_SEG
    mov es, bx
    mov bh, [es:BDA_ACTIVE_PAGE]
    mov bl, TELETYPE_GREY
    mov ah, 0x0E
    int 0x10
    pop es
    pop bx
    pop ax
    ret

; AL appended to the results, while they have room; past it the rest is
; noted as lost.
results_put:
    push di
    push es
    mov di, [cs:results_length]
    cmp di, [cs:results_capacity]
    jae .full
    push ax
    mov ax, RESULTS_SEG
    mov es, ax
    pop ax
    stosb
    mov [cs:results_length], di
    jmp .done
.full:
    mov byte [cs:results_lost], 1
.done:
    pop es
    pop di
    ret

; The zero-ended text at CS:SI on the screen.
print_text:
    push ax
    push si
.next:
    mov al, [cs:si]
    inc si
    test al, al
    jz .done
    call screen_put
    jmp .next
.done:
    pop si
    pop ax
    ret

print_line_end:
    push ax
    mov al, 13
    call screen_put
    mov al, 10
    call screen_put
    pop ax
    ret

; AX in decimal on the screen.
print_decimal:
    push ax
    push bx
    push cx
    push dx
    mov bx, 10
    xor cx, cx
.divide:
    xor dx, dx
    div bx
    push dx
    inc cx
    test ax, ax
    jnz .divide
.digit:
    pop ax
    add al, '0'
    call screen_put
    loop .digit
    pop dx
    pop cx
    pop bx
    pop ax
    ret

; AL as two upper-case hexadecimal digits on the screen.
print_hex_byte:
    push ax
    push cx
    mov ah, al
    mov cl, 4
    shr al, cl
    call .digit
    mov al, ah
    and al, 0x0F
    call .digit
    pop cx
    pop ax
    ret
.digit:
    add al, '0'
    cmp al, '9'
    jbe .put
    add al, 'A' - '9' - 1
.put:
    jmp screen_put

serial_base:      dw 0              ; COM1's ports, 0 when it does not answer
results_length:   dw 0
results_capacity: dw 0
results_lost:     db 0
