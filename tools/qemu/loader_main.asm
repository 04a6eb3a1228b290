; The resident part's entry and the run loop. It hooks the vectors, sets the
; video mode asked for, sets CR0.EM if asked, waits for a timer tick, then
; runs the program param_runs times, each time from a fresh copy with a fresh
; PSP, and logs the machine state around each run (CRT controller register
; 0x00, the BIOS video mode) on COM2. The machine ends after the last run, or
; after the first run whose status is not 0, with that status.

resident_entry:
    cli
    mov ax, cs
    mov ds, ax
    mov es, ax
    cld
    call uarts_init

    xor ax, ax
    mov es, ax
    mov word [es:0x00 * 4], fault_divide_error
    mov word [es:0x00 * 4 + 2], cs
    mov word [es:0x06 * 4], fault_invalid_opcode
    mov word [es:0x06 * 4 + 2], cs
    mov word [es:0x07 * 4], fault_no_coprocessor
    mov word [es:0x07 * 4 + 2], cs
    mov word [es:0x20 * 4], int20_terminate
    mov word [es:0x20 * 4 + 2], cs
    mov word [es:0x21 * 4], dos_service
    mov word [es:0x21 * 4 + 2], cs
    mov word [es:0x2F * 4], multiplex_service
    mov word [es:0x2F * 4 + 2], cs
    mov word [es:0x1B * 4], break_key_service
    mov word [es:0x1B * 4 + 2], cs
    push ds
    pop es

    mov ax, [param_video_mode]
    cmp ax, 0xFFFF
    je .mode_done
    ; QEMU's VGA keeps some registers of the previous mode when a mode set
    ; switches between colour and monochrome; the second set starts clean.
    sti
    xor ah, ah
    int 0x10
    mov ax, [param_video_mode]
    xor ah, ah
    int 0x10
    cli
.mode_done:
    ; A PC without a coprocessor, if asked: from here on every x87
    ; instruction faults. The loader itself uses none; one in a BIOS service
    ; would end the run the same way, with the BIOS's CS:IP in the log.
    cmp word [param_cr0_em], 0
    je .cr0_done
    mov eax, cr0
    or eax, CR0_EM
    mov cr0, eax
.cr0_done:
    ; Start on a timer interrupt. QEMU completes the disk reads of the boot
    ; in a host thread, so they end at virtual times that vary by some 20 us
    ; from one run to the next. hlt lets virtual time jump to the next timer
    ; deadline exactly (icount with sleep=off), so from the second hlt on
    ; every run executes the same instructions at the same virtual times.
    ; (The first hlt may end at once, for an interrupt already pending.)
    sti
    hlt
    hlt
    cli
    ; The keystroke script's ticks count from here.
    mov word [ticks], 0
    xor ax, ax
    mov es, ax
    mov eax, [es:0x1C * 4]
    mov [old_timer_hook], eax
    mov word [es:0x1C * 4], key_tick
    mov word [es:0x1C * 4 + 2], cs
    push ds
    pop es
    mov word [run_number], 0

next_run:
    inc word [run_number]
    mov si, text_run
    mov ax, [run_number]
    call log_named_word
    call log_tick_newline
    call log_machine_state
    call prepare_program
    xor ax, ax                      ; int 23h at DOS's own handler
    mov es, ax
    mov word [es:0x23 * 4], default_break_service
    mov word [es:0x23 * 4 + 2], cs
    push ds
    pop es

    mov [loader_ss], ss
    mov [loader_sp], sp
    ; As DOS starts a .COM: all segment registers on the PSP, SP at the top
    ; of the segment with a 0 word there (a near return goes to PSP:0000,
    ; int 20h), interrupts enabled.
    mov ax, PSP_SEG
    mov ds, ax
    mov es, ax
    mov ss, ax
    xor sp, sp
    push word 0
    push word 0x0202                ; FLAGS: IF
    push word PSP_SEG
    push word 0x0100
    xor eax, eax
    xor ebx, ebx
    xor ecx, ecx
    xor edx, edx
    xor esi, esi
    xor edi, edi
    xor ebp, ebp
    iret

program_ended:                      ; from dos_terminate: AL = status, DS = CS
    mov si, text_exit
    call log_named_byte
    call log_tick_newline
    call log_machine_state
    test al, al
    jnz machine_exit
    mov bx, [run_number]
    cmp bx, [param_runs]
    jb next_run
    jmp machine_exit

; Logs "crtc00 XX mode XX": Horizontal Total of the CRT controller the BIOS
; names, and the BIOS video mode; then "crtc11 XX keys XX": Vertical Retrace
; End (bit 7 protects registers 0x00-0x07 on a VGA) and whether a keystroke
; waits in the BIOS buffer (01) or not (00).
log_machine_state:
    push ax
    push si
    push es
    call read_crtc00
    mov si, text_crtc00
    call log_named_byte
    call log_space
    mov ax, BDA_SEG
    mov es, ax
    mov al, [es:BDA_VIDEO_MODE]
    mov si, text_mode
    call log_named_byte
    call log_newline
    mov ah, 0x11
    call read_crtc
    mov si, text_crtc11
    call log_named_byte
    call log_space
    mov ax, [es:BDA_KEY_HEAD]
    cmp ax, [es:BDA_KEY_TAIL]
    setne al
    mov si, text_keys
    call log_named_byte
    call log_newline
    pop es
    pop si
    pop ax
    ret

; AL = register 0x00 of the CRT controller the BIOS names (read_crtc: the
; register AH). The index register is put back as found (a VGA reads it
; back), so that this can run in an interrupt that came between a program's
; index write and its data access.
read_crtc00:
    xor ah, ah
read_crtc:
    push dx
    push es
    push bx
    mov bl, ah
    mov ax, BDA_SEG
    mov es, ax
    mov dx, [es:BDA_CRTC_PORT]
    in al, dx
    mov ah, al
    mov al, bl
    pop bx
    out dx, al
    inc dx
    in al, dx
    dec dx
    xchg al, ah
    out dx, al
    mov al, ah
    pop es
    pop dx
    ret

; Builds the PSP at PSP_SEG:0 and copies the program to PSP_SEG:0x100.
;   0x00  int 20h            0x02  first segment past the program's memory
;   0x2C  environment (none) 0x50  int 21h, retf (the DOS call gate)
;   0x80  command tail: length byte, the text, a carriage return
prepare_program:
    push ds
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
    mov si, param_tail
    mov di, 0x80
    mov cx, 0x80
    rep movsb
    mov ax, PROGRAM_COPY_SEG
    mov ds, ax
    xor si, si
    mov di, 0x100
    mov cx, PROGRAM_BYTES
    rep movsb
    pop ds
    ret

run_number: dw 0
loader_ss:  dw 0
loader_sp:  dw 0

text_run:    db "run", 0
text_exit:   db "exit", 0
text_crtc00: db "crtc00", 0
text_crtc11: db "crtc11", 0
text_keys:   db "keys", 0
text_mode:   db "mode", 0
