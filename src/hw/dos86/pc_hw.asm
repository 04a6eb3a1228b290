; The 8086 body of the hardware operations (hw/pc_hw.h): I/O ports, the
; interrupt flag, the BIOS data area and any other memory, the BIOS video and
; keyboard services, and the DOS and multiplex queries that tell what system
; runs underneath.
; Called as the translated C++ calls: arguments on the stack, the first at
; [SP+2]; results in AX, whole words.
;
; BIOS and DOS services are called with everything saved that a BIOS might change:
; old video BIOSes destroy BP, SI and DI in their scroll and clear code, and
; some change DS or ES. The direction flag, which the compiled code assumes
; clear, is cleared again after each call.

cpu 8086

BDA_SEGMENT      equ 0x40
BIOS_VIDEO       equ 0x10
BIOS_KEYBOARD    equ 0x16
VIDEO_SET_MODE   equ 0x00           ; AH
KEY_READ         equ 0x00           ; AH: AX = the keystroke, removed
KEY_STATUS       equ 0x01           ; AH: ZF clear when a keystroke waits
DOS              equ 0x21
MULTIPLEX        equ 0x2F
DOS_VERSION      equ 0x3000         ; AX: AL major, AH minor
DOS_TRUE_VERSION equ 0x3306         ; AX: BL major, BH minor (DOS 5 and later)

section .text

; uint8_t port_in(uint16_t port)
_Z7port_int:
    mov bx, sp
    mov dx, [bx + 2]
    in al, dx
    xor ah, ah
    ret

; void port_out(uint16_t port, uint8_t value)
_Z8port_outth:
    mov bx, sp
    mov dx, [bx + 2]
    mov al, [bx + 4]
    out dx, al
    ret

; void interrupts_off()
_Z14interrupts_offv:
    cli
    ret

; void interrupts_on()
_Z13interrupts_onv:
    sti
    ret

; uint16_t bda_word(uint16_t offset)
_Z8bda_wordt:
    mov bx, sp
    mov bx, [bx + 2]
    push ds
    mov ax, BDA_SEGMENT
    mov ds, ax
    mov ax, [bx]
    pop ds
    ret

; uint8_t bda_byte(uint16_t offset)
_Z8bda_bytet:
    mov bx, sp
    mov bx, [bx + 2]
    push ds
    mov ax, BDA_SEGMENT
    mov ds, ax
    mov al, [bx]
    pop ds
    xor ah, ah
    ret

; uint8_t memory_byte(uint16_t segment, uint16_t offset)
_Z11memory_bytett:
    mov bx, sp
    mov ax, [bx + 2]
    mov bx, [bx + 4]
    push ds
    mov ds, ax
    mov al, [bx]
    pop ds
    xor ah, ah
    ret

; void bios_mode_set(uint8_t mode): int 10h AH=00h, AL = the mode.
_Z13bios_mode_seth:
    mov bx, sp
    mov al, [bx + 2]
    mov ah, VIDEO_SET_MODE
    push bp
    push si
    push di
    push ds
    push es
    int BIOS_VIDEO
    pop es
    pop ds
    pop di
    pop si
    pop bp
    cld
    ret

; bool key_waiting(): int 16h AH=01h; nothing is taken.
_Z11key_waitingv:
    mov ah, KEY_STATUS
    call keyboard_service
    mov ax, 0                       ; MOV keeps the flags
    jz .none
    inc ax
.none:
    ret

; uint16_t key_take(): int 16h AH=00h; AH the scan code, AL the character.
_Z8key_takev:
    mov ah, KEY_READ
    ; falls through

; int 16h with AH as given; returns AX and the flags the BIOS left.
keyboard_service:
    push bp
    push si
    push di
    push ds
    push es
    int BIOS_KEYBOARD
    pop es                          ; POP and CLD keep the zero flag
    pop ds
    pop di
    pop si
    pop bp
    cld
    ret

; uint16_t dos_version(): int 21h AH=30h; major in the low byte.
_Z11dos_versionv:
    mov ax, DOS_VERSION
    xor bx, bx
    jmp dos_service

; uint16_t dos_true_version(): int 21h AX=3306h; BX, which a DOS before 5
; leaves as it was (0 here).
_Z16dos_true_versionv:
    mov ax, DOS_TRUE_VERSION
    xor bx, bx
    call dos_service
    mov ax, bx
    ret

; int 21h with AX and BX as given; returns AX and BX.
dos_service:
    push bp
    push si
    push di
    push ds
    push es
    int DOS
    pop es
    pop ds
    pop di
    pop si
    pop bp
    cld
    ret

; uint16_t multiplex(uint16_t ax): int 2Fh; AX as the handlers left it.
_Z9multiplext:
    mov bx, sp
    mov ax, [bx + 2]
    push bp
    push si
    push di
    push ds
    push es
    int MULTIPLEX
    pop es
    pop ds
    pop di
    pop si
    pop bp
    cld
    ret
