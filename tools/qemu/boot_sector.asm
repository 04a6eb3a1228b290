; Sector 0. The BIOS loads it to 0x0000:0x7C00 and jumps to it with the boot
; drive in DL. It reads the resident part to RESIDENT_SEG:0 and the program to
; PROGRAM_COPY_SEG:0 with int 13h AH=42h (LBA reads), then enters the
; resident part.

boot:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7C00
    sti
    cld
    mov [boot_drive], dl

    mov cx, RESIDENT_SECTORS
    mov bx, RESIDENT_SEG
    mov eax, 1
    call read_run

    mov cx, PROGRAM_SECTORS
    mov bx, PROGRAM_COPY_SEG
    mov eax, 1 + RESIDENT_SECTORS
    call read_run

    jmp RESIDENT_SEG:resident_entry

; Reads CX sectors from LBA EAX to BX:0, at most 32 sectors (16 KiB) per call
; so that no read crosses a 64 KiB boundary of its buffer segment.
read_run:
    jcxz .done
    mov dx, cx
    cmp dx, 32
    jbe .count_ok
    mov dx, 32
.count_ok:
    mov [dap_count], dx
    mov word [dap_offset], 0
    mov [dap_segment], bx
    mov [dap_lba], eax
    pushad
    mov si, dap
    mov ah, 0x42
    mov dl, [boot_drive]
    int 0x13
    popad
    jc .failed
    sub cx, dx
    movzx edx, dx
    add eax, edx
    add bx, 32 * 512 / 16
    jmp read_run
.done:
    ret
.failed:
    mov al, STATUS_BOOT_FAILED
    out DEBUG_EXIT_PORT, al
.halt:
    hlt
    jmp .halt

; Disk address packet for int 13h AH=42h
dap:         db 16, 0
dap_count:   dw 0
dap_offset:  dw 0
dap_segment: dw 0
dap_lba:     dq 0
boot_drive:  db 0

    times 510 - ($ - $$) db 0
    dw 0xAA55
