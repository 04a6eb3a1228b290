; The 8086 body of the output sink (runtime/sink.h): the handles of the
; process through int 21h, which keeps every register it returns nothing in.
; A DOS console moves down a row on LF without going back to column 0, and a
; DOS text file ends its lines in CR LF, so every LF goes out as CR LF, as a
; DOS C library's text mode writes it; an LF that already follows a CR (in
; the same write or at the end of the last one to that handle), and a CR of
; its own, go out as they are.

cpu 8086

DOS_IOCTL_GET_INFO   equ 0x4400     ; AX: the device information word of
                                    ; handle BX, in DX
DEVICE_INFO_IS_DEVICE equ 0x80      ; bit 7 of that word: a character device
DOS_WRITE_HANDLE     equ 0x40       ; AH: write CX bytes at DS:DX to handle
                                    ; BX; AX the bytes written
CR                   equ 13
LF                   equ 10
; The console's longest write (its 512-byte block of standard output) with
; a CR for every fourth byte, so that every write, each LF grown to CR LF,
; goes to DOS as one write: a block of result lines holds far fewer LFs. A
; longer one goes out in pieces of up to this size.
SINK_TEXT_BYTES      equ 640
HANDLES_TRACKED      equ 3          ; handles from 3 on share the last slot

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
; Bytes with no LF among them (a progress line) go to DOS from where they
; lie, found by one REPNE SCASB. Others are copied into sink_text, each LF
; grown as it needs: SI walks the bytes, CX counts those left, DI fills
; sink_text, BX is the handle's slot in sink_last_byte, AH the last byte
; given (kept in its slot across each write to DOS, which returns in AX);
; the handle stays at [BP + 8].
_Z10sink_writehPKct:
    push si
    push di
    push bp
    mov bp, sp
    mov si, [bp + 10]
    mov cx, [bp + 12]
    mov bl, [bp + 8]
    xor bh, bh
    cmp bl, HANDLES_TRACKED
    jb .tracked
    mov bl, HANDLES_TRACKED
.tracked:
    jcxz .convert                   ; nothing to write: the copy writes nothing
    mov di, si                      ; ES is DS, as in every .COM program
    mov al, LF
    push cx
    repne scasb
    pop cx
    je .convert
    mov al, [di - 1]                ; DI is past the last byte
    mov [sink_last_byte + bx], al
    mov dx, si
    call write_bytes
    jmp .return
.convert:
    mov di, sink_text
    mov ah, [sink_last_byte + bx]
.next:
    jcxz .last_piece
    dec cx
    lodsb
    cmp al, LF
    jne .store
    cmp ah, CR
    je .store
    mov byte [di], CR
    inc di
.store:
    stosb
    mov ah, al
    cmp di, sink_text + SINK_TEXT_BYTES - 1   ; room for a byte and its CR
    jb .next
    mov [sink_last_byte + bx], ah
    call write_sink_text
    mov ah, [sink_last_byte + bx]
    jmp .next
.last_piece:
    mov [sink_last_byte + bx], ah
    call write_sink_text
.return:
    pop bp
    pop di
    pop si
    ret

; Writes sink_text up to DI to the handle at [BP + 8] and empties it; keeps
; BX, CX and SI.
write_sink_text:
    push cx
    mov dx, sink_text
    mov cx, di
    sub cx, dx
    call write_bytes
    mov di, sink_text
    pop cx
    ret

; Writes CX bytes at DX to the handle at [BP + 8]; keeps BX and SI.
write_bytes:
    push bx
    mov bl, [bp + 8]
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
    pop bx
    ret

section .bss

sink_text:       resb SINK_TEXT_BYTES
sink_last_byte:  resb HANDLES_TRACKED + 1     ; the last byte given to each handle
