; The FAT12 floppy as this DOS uses it: the layout from the boot sector's
; parameter block, the first FAT in memory, the root directory searched for
; a name, and a file's cluster chain read or written in place. Nothing here
; allocates a cluster: RESULTS.TXT is laid out with its clusters when the
; image is built, and the end of a run writes its sectors and its length.

SECTOR_BYTES       equ 512
ENTRIES_PER_SECTOR equ SECTOR_BYTES / 32
ENTRY_NAME_BYTES   equ 11
ENTRY_CLUSTER      equ 26
ENTRY_SIZE         equ 28
FAT_SECTORS_MAX    equ 9            ; a 1.44 MB floppy's FAT
CLUSTER_END        equ 0xFF8        ; from here on: the chain's last cluster

; The parameter block's fields from offset 11 of the boot sector, in order.
BPB_OFFSET         equ 11
BPB_BYTES          equ 19
bpb:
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

boot_drive:          db 0
root_sector:         dw 0           ; the first sector of the root directory
data_sector:         dw 0           ; the first sector of cluster 2
cluster_sectors:     dw 0
last_cluster:        dw 0           ; the highest cluster number on the disk

; From the parameter block (copied to bpb): where the FAT, the root
; directory and the clusters lie, and the first FAT read to fat_buffer.
; CF set when the block is not one of a floppy this DOS can use.
read_layout:
    cmp word [bytes_per_sector], SECTOR_BYTES
    jne .bad
    mov ax, [sectors_per_fat]
    cmp ax, FAT_SECTORS_MAX
    ja .bad
    test ax, ax
    jz .bad
    mov al, [sectors_per_cluster]
    xor ah, ah
    test ax, ax
    jz .bad
    mov [cluster_sectors], ax
    mov al, [fat_count]
    xor ah, ah
    mul word [sectors_per_fat]
    add ax, [reserved_sectors]
    mov [root_sector], ax
    mov dx, [root_entries]
    mov cl, 4
    shr dx, cl
    add ax, dx
    mov [data_sector], ax
    mov dx, [total_sectors]
    sub dx, ax
    jb .bad
    mov ax, dx
    xor dx, dx
    div word [cluster_sectors]
    inc ax                          ; clusters count from 2
    mov [last_cluster], ax
    mov si, [reserved_sectors]
    mov cx, [sectors_per_fat]
    push ds
    pop es
    mov bx, fat_buffer
    mov al, DISK_READ
    call disk_transfer
    ret
.bad:
    mov ah, 0
    stc
    ret

; The root directory entry named by the 11 bytes at DS:SI ("NAME    EXT"):
; DX its first cluster, CX:AX its size, BX the sector that holds it and DI
; its offset in that sector. CF set when it is not there (AH 0) or the
; directory could not be read (AH the BIOS's status). Reads through
; sector_buffer.
find_entry:
    push bp
    push si
    mov ax, [root_entries]
    mov cl, 4
    shr ax, cl
    mov bp, ax                      ; sectors left to search
    mov bx, [root_sector]
.sector:
    test bp, bp
    jz .missing
    push si
    push bx
    mov si, bx
    mov cx, 1
    push ds
    pop es
    mov bx, sector_buffer
    mov al, DISK_READ
    call disk_transfer
    pop bx
    pop si
    jc .out
    mov di, sector_buffer
.entry:
    cmp byte [di], 0                ; no entries from here on
    je .missing
    push si
    push di
    mov cx, ENTRY_NAME_BYTES
    repe cmpsb
    pop di
    pop si
    je .found
    add di, 32
    cmp di, sector_buffer + SECTOR_BYTES
    jb .entry
    inc bx
    dec bp
    jmp .sector
.found:
    mov dx, [di + ENTRY_CLUSTER]
    mov ax, [di + ENTRY_SIZE]
    mov cx, [di + ENTRY_SIZE + 2]
    sub di, sector_buffer
    clc
    jmp .out
.missing:
    mov ah, 0
    stc
.out:
    pop si
    pop bp
    ret

; AX := the cluster that follows cluster AX in the FAT. Keeps the others.
next_cluster:
    push bx
    push cx
    mov bx, ax
    shr bx, 1
    add bx, ax                      ; 1.5 bytes a cluster
    mov bx, [fat_buffer + bx]
    test al, 1
    jz .even
    mov cl, 4
    shr bx, cl
.even:
    and bx, 0x0FFF
    mov ax, bx
    pop cx
    pop bx
    ret

; Moves the first CX sectors of the file whose first cluster is DX to or
; from ES:BX (AL = DISK_READ or DISK_WRITE), a run of consecutive clusters
; in one transfer. CF set with the BIOS's status in AH, or AH 0 when the
; chain ends before CX sectors or leaves the disk.
chain_transfer:
    push bx
    push cx
    push dx
    push si
    push di
    push bp
    mov [chain_operation], al
    mov ax, dx
.run:
    jcxz .done
    cmp ax, 2
    jb .broken
    cmp ax, [last_cluster]
    ja .broken
    ; The run: clusters AX to DI, while the next follows on and is wanted.
    mov si, ax                      ; the run's first cluster
    mov di, ax
    mov dx, [cluster_sectors]       ; the run's sectors
.extend:
    cmp dx, cx
    jae .move
    mov ax, di
    call next_cluster
    mov bp, di
    inc bp
    cmp ax, bp
    jne .move
    cmp ax, [last_cluster]
    ja .move
    mov di, ax
    add dx, [cluster_sectors]
    jmp .extend
.move:
    cmp dx, cx
    jbe .count_set
    mov dx, cx
.count_set:
    push cx
    push dx
    mov ax, si
    sub ax, 2
    mul word [cluster_sectors]
    add ax, [data_sector]
    mov si, ax
    pop cx                          ; the run's sectors
    push cx
    mov al, [chain_operation]
    call disk_transfer
    pop dx
    pop cx
    jc .out
    sub cx, dx
    push cx
    mov cl, 9
    shl dx, cl
    pop cx
    add bx, dx
    mov ax, di
    call next_cluster
    jmp .run
.broken:
    mov ah, 0
    stc
    jmp .out
.done:
    clc
.out:
    pop bp
    pop di
    pop si
    pop dx
    pop cx
    pop bx
    ret

; The bytes the chain of cluster DX holds, whole clusters, into AX; at
; most CX (CX a multiple of SECTOR_BYTES).
chain_bytes:
    push bx
    push dx
    push si
    mov ax, [cluster_sectors]
    mov bx, SECTOR_BYTES
    push dx
    mul bx
    pop dx
    mov si, ax                      ; bytes a cluster
    xor bx, bx
    mov ax, dx
.next:
    cmp ax, 2
    jb .done
    cmp ax, [last_cluster]
    ja .done
    add bx, si
    jc .full
    cmp bx, cx
    jae .full
    call next_cluster
    jmp .next
.full:
    mov bx, cx
.done:
    mov ax, bx
    pop si
    pop dx
    pop bx
    ret

chain_operation: db 0
