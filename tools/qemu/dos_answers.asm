; The int 21h answers that the test loader's tiny DOS and the boot floppy's
; small DOS give alike, in 8086 code: set vector, version, true version,
; the return with the caller's carry flag cleared or set, and the int 1Bh
; hook that notes a Ctrl+Break for the next break check (the includer keeps
; the byte break_seen).

; AH=25h: interrupt AL := DS:DX.
dos_set_vector:
    push bx
    push es
    xor bx, bx
    mov es, bx
    mov bl, al
    shl bx, 1
    shl bx, 1
    mov [es:bx], dx
    mov [es:bx + 2], ds
    pop es
    pop bx
    iret

; AH=30h: AX = 0005h (DOS 5.00), BX = CX = 0.
dos_version:
    mov ax, 0x0005
    xor bx, bx
    xor cx, cx
    iret

; AX=3306h: BX = 0005h (5.00), DX = 0.
dos_true_version:
    mov bx, 0x0005
    xor dx, dx
    iret

; Return from int 21h with the carry flag of the caller's saved flags cleared
; or set: the frame is IP, CS, FLAGS.
dos_return_ok:
    push bp
    mov bp, sp
    and byte [bp + 6], 0xFE
    pop bp
    iret

dos_return_error:
    push bp
    mov bp, sp
    or byte [bp + 6], 0x01
    pop bp
    iret

; int 1Bh, which the BIOS calls on Ctrl+Break: noted for the next check.
break_key_service:
    mov byte [cs:break_seen], 1
    iret
