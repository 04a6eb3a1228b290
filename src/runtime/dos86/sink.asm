; The 8086 body of the output sink (runtime/sink.h): the handles of the
; process through int 21h, which keeps every register it returns nothing in.

cpu 8086

DOS_IOCTL_GET_INFO   equ 0x4400     ; AX: the device information word of
                                    ; handle BX, in DX
DEVICE_INFO_IS_DEVICE equ 0x80      ; bit 7 of that word: a character device
DOS_WRITE_HANDLE     equ 0x40       ; AH: write CX bytes at DS:DX to handle
                                    ; BX; AX the bytes written

section .text

; bool sink_is_device(uint8_t handle)
_Z14sink_is_deviceh:
    mov bx, sp
    mov bl, [bx + 2]
    xor bh, bh
    mov ax, DOS_IOCTL_GET_INFO
    int 0x21
    mov ax, 1
    jc .done                        ; a handle DOS cannot describe is written
    test dl, DEVICE_INFO_IS_DEVICE  ; at once, so nothing waits for it
    jnz .done
    dec ax
.done:
    ret

; void sink_write(uint8_t handle, const char* bytes, uint16_t count)
_Z10sink_writehPKct:
    mov bx, sp
    mov dx, [bx + 4]
    mov cx, [bx + 6]
    mov bl, [bx + 2]
    xor bh, bh
.more:
    jcxz .done
    mov ah, DOS_WRITE_HANDLE
    int 0x21
    jc .done                        ; an error or a full disk loses the rest
    test ax, ax
    jz .done
    cmp ax, cx
    ja .done
    add dx, ax
    sub cx, ax
    jmp .more
.done:
    ret
