; Sector 0 of RASTIMER.IMG. The BIOS loads it to 0000:7C00 and jumps to it
; with the boot drive in DL. It loads the small DOS, RASTDOS.SYS, which the
; image lays out as the first entry of the root directory in consecutive
; sectors from the first cluster on, to 0070:0000 and enters it there with
; the boot drive in DL. The BIOS parameter block below is left empty here:
; the image builder writes the floppy's geometry into it.
;
; 8086 code only, so that an IBM 5150 boots it.

bits 16
cpu 8086
org 0x7C00

DOS_SEGMENT       equ 0x0070        ; RASTDOS.SYS at linear 0x00700, below us
DOS_BYTES_MAX     equ 0x7C00 - 0x0700 - 0x200   ; and below our stack
DIRECTORY_BUFFER  equ 0x7E00        ; one sector of the root directory
DISK_TABLE_VECTOR equ 0x1E * 4      ; the BIOS's diskette parameter table
DISK_TABLE_COPY   equ 0x0500        ; ours, which stays in use after us
DISK_TABLE_BYTES  equ 11
DISK_TABLE_LAST_SECTOR equ 4        ; the last sector number of a track
DIRECTORY_ENTRY   equ 32
ENTRY_CLUSTER     equ 26
ENTRY_SIZE        equ 28

    jmp short boot
    nop
; BIOS parameter block (DOS 3.31 layout with the extended boot record)
oem_name:            times 8 db 0
bytes_per_sector:    dw 0
sectors_per_cluster: db 0
reserved_sectors:    dw 0
fat_count:           db 0
root_entries:        dw 0
total_sectors:       dw 0
media_byte:          db 0
sectors_per_fat:     dw 0
sectors_per_track:   dw 0
heads:               dw 0
hidden_sectors:      dd 0
total_sectors_32:    dd 0
boot_drive:          db 0
                     db 0
boot_signature:      db 0
volume_id:           dd 0
volume_label:        times 11 db 0
file_system:         times 8 db 0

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

    ; The diskette parameter table gives the controller the last sector
    ; number of a track; the first IBM PC BIOS has 8 there, for the 8
    ; sectors of its floppies. A copy with this floppy's count takes its
    ; place, and a reset hands it to the controller.
    lds si, [DISK_TABLE_VECTOR]
    mov di, DISK_TABLE_COPY
    mov cx, DISK_TABLE_BYTES
    rep movsb
    push es
    pop ds
    mov al, [sectors_per_track]
    mov [DISK_TABLE_COPY + DISK_TABLE_LAST_SECTOR], al
    cli
    mov word [DISK_TABLE_VECTOR], DISK_TABLE_COPY
    mov [DISK_TABLE_VECTOR + 2], ds
    sti
    xor ah, ah                      ; DISK_RESET
    int BIOS_DISK

    ; The root directory follows the reserved sectors and the FATs.
    mov al, [fat_count]
    xor ah, ah
    mul word [sectors_per_fat]
    add ax, [reserved_sectors]
    mov si, ax
    mov bx, DIRECTORY_BUFFER
    mov cx, 1
    mov al, DISK_READ
    call disk_transfer
    jc disk_failed
    mov di, DIRECTORY_BUFFER
    push si
    mov si, system_name
    mov cx, 11
    repe cmpsb
    pop si
    jne no_system

    ; The data area follows the root directory (32 bytes an entry, 16 a
    ; sector); cluster 2 is its first.
    mov ax, [root_entries]
    mov cl, 4
    shr ax, cl
    add si, ax
    mov ax, [DIRECTORY_BUFFER + ENTRY_CLUSTER]
    sub ax, 2
    mov cl, [sectors_per_cluster]
    xor ch, ch
    mul cx
    add si, ax
    mov ax, [DIRECTORY_BUFFER + ENTRY_SIZE]
    cmp word [DIRECTORY_BUFFER + ENTRY_SIZE + 2], 0
    jne no_system
    cmp ax, DOS_BYTES_MAX
    ja no_system
    add ax, 511
    mov cl, 9
    shr ax, cl
    mov cx, ax
    mov ax, DOS_SEGMENT
    mov es, ax
    xor bx, bx
    mov al, DISK_READ
    call disk_transfer
    jc disk_failed
    mov dl, [boot_drive]
    jmp DOS_SEGMENT:0

no_system:
    mov si, text_no_system
    jmp stop
disk_failed:
    mov si, text_disk_failed
; Says SI's text, waits for a key and boots again.
stop:
    lodsb
    test al, al
    jz .key
    mov ah, 0x0E
    mov bx, 0x0007
    int 0x10
    jmp stop
.key:
    xor ah, ah
    int 0x16
    int 0x19

%include "disk_io.inc"

system_name:      db "RASTDOS SYS"
text_no_system:   db "RASTIMER: no RASTDOS.SYS on this disk", 13, 10, 0
text_disk_failed: db "RASTIMER: the disk could not be read", 13, 10, 0

    times 510 - ($ - $$) db 0
    dw 0xAA55
