; RASTDOS.SYS: the small DOS of RASTIMER.IMG. The boot sector loads it to
; 0070:0000 and enters it with the boot drive in DL. It finds RASTIMER.COM,
; RASTIMER.CFG and RESULTS.TXT in the root directory, takes the command tail
; from RASTIMER.CFG, runs RASTIMER.COM as DOS runs a .COM program, and when
; the program ends writes its standard output into RESULTS.TXT, shows its
; exit status and waits for a key to boot again.
;
; Memory, linear:
;   00700  this DOS, its buffers and its stack
;   0FF00  the program segment prefix; the program at 10000, its segment
;          (64 KiB) ending at 1FF00
;   20000  the results, up to RESULTS_BYTES_MAX
; Each disk buffer lies within one 64 KiB page, so that no transfer crosses
; a boundary of the DMA controller.
;
; 8086 code only, so that an IBM 5150 runs it.

bits 16
cpu 8086
org 0

PSP_SEG            equ 0x0FF0
MEMORY_TOP_SEG     equ PSP_SEG + 0x1000
PROGRAM_SEG        equ PSP_SEG + 0x10   ; offset 100h of the PSP's segment
PROGRAM_BYTES_MAX  equ 0xFE00       ; room above it for the program's stack
RESULTS_SEG        equ 0x2000
RESULTS_BYTES_MAX  equ 0xFE00
MEMORY_NEEDED_KIB  equ 192          ; up to the end of the results
TAIL_BYTES_MAX     equ 126          ; with its leading blank; then the CR
BOOT_SECTOR        equ 0x7C00
BDA_WARM_BOOT      equ 0x72         ; word: 1234h skips the memory test

start:
    cli
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, dos_stack_top
    sti
    cld
    mov [boot_drive], dl
    ; The geometry from the boot sector's parameter block, still in memory.
    push ds
    xor ax, ax
    mov ds, ax
    mov si, BOOT_SECTOR + BPB_OFFSET
    mov di, bpb
    mov cx, BPB_BYTES
    rep movsb
    pop ds
    call serial_init

    int 0x12                        ; KiB of conventional memory
    cmp ax, MEMORY_NEEDED_KIB
    jae .memory_ok
    mov si, text_no_memory
    jmp stop
.memory_ok:
    call read_layout
    jc disk_failed
    call read_config
    jc disk_failed
    call find_results
    jc disk_failed
    call load_program
    jc disk_failed
    call hook_vectors
    mov si, text_prompt
    call print_text
    mov si, command_tail + 1
    call print_text
    call print_line_end
    jmp run_program

; A read that failed, or a file missing (AH 0): said, then the key to reboot.
disk_failed:
    test ah, ah
    jnz .error
    mov si, text_missing
    call print_text
    mov si, [missing_name]
    call print_text
    call print_line_end
    jmp stop_key
.error:
    mov si, text_read_error
    call print_text
    mov al, ah
    call print_hex_byte
    mov si, text_hex_end
stop:
    call print_text
stop_key:
    mov si, text_reboot
    call print_text
    ; A key typed before this point must not reboot at once.
.flush:
    mov ah, 0x01
    int 0x16
    jz .wait
    xor ah, ah
    int 0x16
    jmp .flush
.wait:
    xor ah, ah
    int 0x16
    xor ax, ax
    mov es, ax
    mov word [es:BDA_SEG * 16 + BDA_WARM_BOOT], 0x1234
    jmp 0xFFFF:0x0000

; The command tail from the first line of RASTIMER.CFG that is not a
; comment (a line that begins with ';'), given a leading blank as
; COMMAND.COM passes it; "0 14" without the file. Only its first sector is
; read: the line comes first.
read_config:
    mov si, name_config
    call find_entry
    jnc .found
    test ah, ah
    jnz .failed
    clc                             ; no file: the default tail stays
    ret
.found:
    test cx, cx
    jnz .whole_sector
    cmp ax, SECTOR_BYTES
    jbe .length
.whole_sector:
    mov ax, SECTOR_BYTES
.length:
    test ax, ax
    jz .done
    push ax
    mov cx, 1
    push ds
    pop es
    mov bx, sector_buffer
    mov al, DISK_READ
    call chain_transfer
    pop cx                          ; the bytes of the file read
    jc .failed
    mov si, sector_buffer
.line:
    jcxz .take                      ; the file holds only comments
    cmp byte [si], ';'
    jne .take
.skip:
    lodsb
    dec cx
    cmp al, 10
    je .line
    jcxz .take
    jmp .skip
.take:
    mov di, command_tail + 1
    mov byte [di], ' '
    inc di
    xor dx, dx                      ; the tail's length
.char:
    jcxz .ended
    lodsb
    dec cx
    cmp al, 13
    je .ended
    cmp al, 10
    je .ended
    cmp al, 0x1A                    ; Ctrl+Z ends a DOS text file
    je .ended
    cmp dx, TAIL_BYTES_MAX - 1
    jae .char
    stosb
    inc dx
    jmp .char
.ended:
    test dx, dx
    jz .empty
    inc dx                          ; the leading blank
    mov [command_tail], dl
    mov byte [di], 0
    jmp .done
.empty:
    mov byte [command_tail], 0
    mov byte [command_tail + 1], 0
.done:
    clc
    ret
.failed:
    mov word [missing_name], text_name_config
    ret

; RESULTS.TXT's first cluster, its directory sector and entry, and the
; results buffer as large as its clusters (at most RESULTS_BYTES_MAX),
; emptied. Without the file the run goes on, its results on the screen and
; COM1 only (the buffer still keeps them to be shown again).
find_results:
    mov si, name_results
    mov word [missing_name], text_name_results
    call find_entry
    jnc .found
    test ah, ah
    stc
    jnz .out
    mov word [results_capacity], RESULTS_BYTES_MAX
    clc                             ; results_entry_sector stays 0
    ret
.found:
    mov [results_cluster], dx
    mov [results_entry_sector], bx
    mov [results_entry_offset], di
    mov cx, RESULTS_BYTES_MAX
    call chain_bytes
    mov [results_capacity], ax
    mov cx, ax
    shr cx, 1
    mov ax, RESULTS_SEG
    mov es, ax
    xor di, di
    xor ax, ax
    rep stosw
    clc
.out:
    ret

; RASTIMER.COM to PROGRAM_SEG:0000.
load_program:
    mov si, name_program
    mov word [missing_name], text_name_program
    call find_entry
    jc .out
    test cx, cx
    jnz .too_large
    cmp ax, PROGRAM_BYTES_MAX
    ja .too_large
    mov [program_bytes], ax
    add ax, SECTOR_BYTES - 1
    mov cl, 9
    shr ax, cl
    mov cx, ax
    mov ax, PROGRAM_SEG
    mov es, ax
    xor bx, bx
    mov al, DISK_READ
    call chain_transfer
.out:
    ret
.too_large:
    mov si, text_too_large
    jmp stop

; The PSP at PSP_SEG:0000, then the program entered as DOS starts a .COM:
; all segment registers on the PSP, SP at the top of the segment with a 0
; word there (a near return goes to PSP:0000, int 20h), interrupts enabled.
;   00h  int 20h            02h  the first segment past the program's memory
;   50h  int 21h, retf      80h  the command tail: its length, the text, CR
run_program:
    mov ax, PSP_SEG
    mov es, ax
    xor di, di
    xor ax, ax
    mov cx, 0x80
    rep stosw
    mov word [es:0x00], 0x20CD
    mov word [es:0x02], MEMORY_TOP_SEG
    mov word [es:0x50], 0x21CD
    mov byte [es:0x52], 0xCB
    mov di, 0x80
    mov si, command_tail
    mov cl, [si]
    xor ch, ch
    inc cx
    rep movsb
    mov al, 13
    stosb
    cli
    mov ax, PSP_SEG
    mov ds, ax
    mov es, ax
    mov ss, ax
    xor sp, sp
    xor ax, ax
    push ax
    mov ax, 0x0202                  ; FLAGS: IF
    push ax
    mov ax, PSP_SEG
    push ax
    mov ax, 0x0100
    push ax
    xor ax, ax
    xor bx, bx
    xor cx, cx
    xor dx, dx
    xor si, si
    xor di, di
    xor bp, bp
    iret

; From dos_terminate: AL the status, DS = ES = SS = CS.
program_ended:
    mov [exit_status], al
    ; A mode set since the last result line cleared them from the screen.
    cmp byte [screen_cleared], 0
    je .shown
    call print_line_end
    push ds
    mov cx, [results_length]
    mov ax, RESULTS_SEG
    mov ds, ax
    xor si, si
    jcxz .replayed
.replay:
    lodsb
    call screen_put
    loop .replay
.replayed:
    pop ds
.shown:
    call save_results
    mov si, text_status
    call print_text
    mov al, [exit_status]
    xor ah, ah
    call print_decimal
    call print_line_end
    jmp stop_key

; RESULTS.TXT: the sectors that hold the results, then the length in its
; directory entry, which is read back (so that an emulator holding writes
; in a cache has passed them on). Says what became of them.
save_results:
    cmp word [results_entry_sector], 0
    jne .present
    mov si, text_no_results
    jmp print_text
.present:
    mov ax, [results_length]        ; its sectors, rounded up
    add ax, SECTOR_BYTES - 1
    rcr ax, 1                       ; the carry of the sum comes back in
    mov cl, 8
    shr ax, cl
    mov cx, ax
    mov dx, [results_cluster]
    mov ax, RESULTS_SEG
    mov es, ax
    xor bx, bx
    mov al, DISK_WRITE
    call chain_transfer
    jc .failed
    push ds
    pop es
    mov si, [results_entry_sector]
    mov cx, 1
    mov bx, sector_buffer
    mov al, DISK_READ
    call disk_transfer
    jc .failed
    mov di, [results_entry_offset]
    mov ax, [results_length]
    mov [sector_buffer + di + ENTRY_SIZE], ax
    mov word [sector_buffer + di + ENTRY_SIZE + 2], 0
    mov al, DISK_WRITE
    call disk_transfer
    jc .failed
    mov word [sector_buffer + di + ENTRY_SIZE], 0xFFFF
    mov al, DISK_READ
    call disk_transfer
    jc .failed
    mov ax, [results_length]
    cmp [sector_buffer + di + ENTRY_SIZE], ax
    mov ah, 0xFF                    ; said as an error FFh: not what was written
    jne .failed
    mov si, text_saved
    call print_text
    mov ax, [results_length]
    call print_decimal
    mov si, text_saved_end
    call print_text
    cmp byte [results_lost], 0
    je .done
    mov si, text_results_lost
    call print_text
.done:
    ret
.failed:
    mov si, text_not_saved
    call print_text
    cmp ah, DISK_WRITE_PROTECTED
    jne .error
    mov si, text_write_protected
    jmp print_text
.error:
    mov si, text_disk_error
    call print_text
    mov al, ah
    call print_hex_byte
    mov si, text_hex_end
    jmp print_text

%include "disk_io.inc"
%include "fat12.asm"
%include "console.asm"
%include "dos_services.asm"

exit_status:          db 0
program_bytes:        dw 0
results_cluster:      dw 0
results_entry_sector: dw 0
results_entry_offset: dw 0
missing_name:         dw text_name_program
command_tail:         db 5, " 0 14", 0
                      times TAIL_BYTES_MAX + 2 - ($ - command_tail) db 0

name_program:         db "RASTIMERCOM"
name_config:          db "RASTIMERCFG"
name_results:         db "RESULTS TXT"
text_name_program:    db "RASTIMER.COM", 0
text_name_config:     db "RASTIMER.CFG", 0
text_name_results:    db "RESULTS.TXT", 0
text_prompt:          db "A>RASTIMER", 0
text_no_memory:       db "RASTDOS: 192 KB of memory needed", 13, 10, 0
text_too_large:       db "RASTDOS: RASTIMER.COM is too large", 13, 10, 0
text_missing:         db "RASTDOS: not on this disk: ", 0
text_read_error:      db "RASTDOS: the disk could not be read, error ", 0
text_hex_end:         db "h", 13, 10, 0
text_saved:           db "Standard output saved in RESULTS.TXT (", 0
text_saved_end:       db " bytes)", 13, 10, 0
text_results_lost:    db "RESULTS.TXT was full: the rest is on the screen only", 13, 10, 0
text_not_saved:       db "RESULTS.TXT not written: ", 0
text_no_results:      db "RESULTS.TXT is not on this disk: the results are on the screen only", 13, 10, 0
text_write_protected: db "the disk is write-protected", 13, 10, 0
text_disk_error:      db "disk error ", 0
text_status:          db "RASTIMER exit status ", 0
text_reboot:          db "press a key to reboot", 0

section .bss follows=.text nobits align=2
fat_buffer:     resb FAT_SECTORS_MAX * SECTOR_BYTES + 2  ; + 2: a word read at the end
sector_buffer:  resb SECTOR_BYTES
dos_stack:      resb 1024
dos_stack_top:
