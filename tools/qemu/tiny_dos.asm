; A tiny DOS: the few int 21h services a console program needs, program end
; through int 20h and int 21h, and the CPU fault hooks (int 0, 6 and 7).
;
;   AH=40h  write:     BX handle (1 standard output -> COM1, 2 standard
;                      error -> debug console 0xE9), CX count, DS:DX buffer;
;                      returns AX = CX, CF clear; other handles: CF set, AX=6
;   AX=4400h device information: BX handle; returns DX (and AX) = the word,
;                      bit 7 set for a device; handle 1 answers as the
;                      parameters say, handles 0 and 2 are the console
;   AH=4Ch  end with status AL;  AH=00h and int 20h  end with status 0
;   AH=30h  version:   AX = 0005h (DOS 5.00), BX = CX = 0
;   AX=3306h true version: BX = 0005h (5.00), DX = 0
;   AH=25h  set vector: interrupt AL := DS:DX (each run starts with int 23h
;                      at this DOS's own handler again, as DOS puts it back
;                      from the PSP when a program ends)
;
; Ctrl+C and Ctrl+Break as DOS takes them, with BREAK OFF: at each write to
; the console (handle 2, and handle 1 when it is the console) DOS looks
; for a Ctrl+Break since its last look (its int 1Bh handler, which the BIOS
; calls on Ctrl+Break, notes one) or a Ctrl+C keystroke (character 03h)
; first in the BIOS keyboard buffer, which it takes. Finding one, it writes
; "^C" and a line end to the console, logs "ctrl-c crtc00 XX tick XXXX",
; and calls int 23h with the caller's registers; a handler that returns
; lets the write go on. This DOS's own int 23h handler ends the program
; with status 0 where it stands, as DOS's does.
;
; int 2Fh, the multiplex interrupt, answers nobody's call (AX comes back
; unchanged) but AX=1600h when the parameters say so: then AX = 0A03h, as
; Windows 3.1 in enhanced mode answers.
;
; Any other service ends the machine with STATUS_UNSUPPORTED and logs AX, so
; that a program asking for more than this DOS gives fails loudly.
;
; Every service runs with interrupts masked, as the int instruction left them.

dos_service:
    cmp ah, 0x40
    je dos_write
    cmp ax, 0x4400
    je dos_device_info
    cmp ah, 0x4C
    je dos_terminate
    cmp ah, 0x30
    je dos_version
    cmp ax, 0x3306
    je dos_true_version
    cmp ah, 0x25
    je dos_set_vector
    test ah, ah
    je dos_terminate_ok
    push si
    mov si, text_unsupported
    call log_named_word
    call log_tick_newline
    pop si
    mov al, STATUS_UNSUPPORTED
    jmp machine_exit

dos_write:
    call break_check
    cmp bx, 1
    je .stdout
    cmp bx, 2
    je .stderr
    mov ax, 6                       ; invalid handle
    jmp dos_return_error
.stdout:
    push ax
    push cx
    push dx
    push si
    mov si, dx
    jcxz .stdout_done
.stdout_byte:
    lodsb
    mov dx, COM1_BASE
    call uart_put
    loop .stdout_byte
.stdout_done:
    pop si
    pop dx
    pop cx
    pop ax
    push si                         ; the log shows how standard output is
    push ax                         ; written: each call's count
    mov si, text_stdout_write
    mov ax, cx
    call log_named_word
    call log_tick_newline
    pop ax
    pop si
    jmp .written
.stderr:
    push cx
    push dx
    push si
    mov si, dx
    mov dx, DEBUG_CONSOLE
    rep outsb
    pop si
    pop dx
    pop cx
.written:
    mov ax, cx
    jmp dos_return_ok

; Looks for Ctrl+C or Ctrl+Break before a write to handle BX, as above.
break_check:
    push ax
    push bx
    push si
    push es
    cmp bx, 2
    je .console
    cmp bx, 1
    jne .none
    test byte [cs:param_stdout_info], 0x80
    jz .none
.console:
    cmp byte [cs:break_seen], 0
    jne .found
    mov ax, BDA_SEG
    mov es, ax
    mov bx, [es:BDA_KEY_HEAD]
    cmp bx, [es:BDA_KEY_TAIL]
    je .none
    cmp byte [es:bx], 0x03
    jne .none
    add bx, 2                       ; DOS reads the Ctrl+C keystroke
    cmp bx, [es:BDA_KEY_END]
    jb .taken
    mov bx, [es:BDA_KEY_START]
.taken:
    mov [es:BDA_KEY_HEAD], bx
.found:
    mov byte [cs:break_seen], 0
    mov si, text_ctrl_c
    call log_text
    call log_space
    call read_crtc00
    mov si, text_crtc00
    call log_named_byte
    call log_tick_newline
    mov si, text_ctrl_c_echo
.echo:
    mov al, [cs:si]
    test al, al
    jz .echoed
    out DEBUG_CONSOLE, al
    inc si
    jmp .echo
.echoed:
    pop es
    pop si
    pop bx
    pop ax
    int 0x23
    ret
.none:
    pop es
    pop si
    pop bx
    pop ax
    ret

; DOS's own int 23h handler: the program ends where it stands, status 0.
default_break_service:
    mov si, text_default_break
    call log_text
    call log_newline
    xor al, al
    jmp dos_terminate

dos_device_info:
    mov dx, DEVINFO_CONSOLE
    cmp bx, 1
    jb .answer
    je .stdout
    cmp bx, 2
    je .answer
    mov ax, 6                       ; invalid handle
    jmp dos_return_error
.stdout:
    mov dx, [cs:param_stdout_info]
.answer:
    mov ax, dx
    jmp dos_return_ok

multiplex_service:
    cmp ax, 0x1600
    jne .done
    cmp word [cs:param_windows], 0
    je .done
    mov ax, 0x0A03                  ; Windows 3.10 in enhanced mode
.done:
    iret

%include "dos_answers.asm"

dos_terminate_ok:
int20_terminate:
    xor al, al
dos_terminate:                      ; AL = exit status
    cli
    mov bx, cs
    mov ds, bx
    mov es, bx
    mov ss, [loader_ss]
    mov sp, [loader_sp]
    cld
    jmp program_ended

; A divide error or an invalid opcode would otherwise return to the faulting
; instruction (the BIOS's default handlers only return) and hang the run.
; Each fault logs its name and the faulting CS:IP and ends the machine.
fault_divide_error:
    push ax
    push si
    mov si, text_divide_error
    mov al, STATUS_DIVIDE_ERROR
    jmp fault_exit

fault_invalid_opcode:
    push ax
    push si
    mov si, text_invalid_opcode
    mov al, STATUS_INVALID_OPCODE
    jmp fault_exit

; With CR0.EM set an x87 instruction raises int 7, and would again after an
; iret; a BIOS's vector for it usually points at a bare iret, so the run
; would hang.
fault_no_coprocessor:
    push ax
    push si
    mov si, text_no_coprocessor
    mov al, STATUS_NO_COPROCESSOR
fault_exit:                         ; stack: SI, AX, then IP, CS, FLAGS
    mov bp, sp
    call log_text
    call log_space
    push ax
    mov ax, [bp + 6]                ; CS
    call log_hex16
    mov al, ':'
    call log_char
    mov ax, [bp + 4]                ; IP
    call log_hex16
    call log_tick_newline
    pop ax
    jmp machine_exit

; Ends the machine with status AL through isa-debug-exit; the log's last line
; names the status, so that the runner can tell it from QEMU's own exit codes.
machine_exit:
    cli
    mov si, text_machine_exit
    call log_named_byte
    call log_newline
    out DEBUG_EXIT_PORT, al
.halt:
    hlt
    jmp .halt

break_seen:          db 0
text_ctrl_c:         db "ctrl-c", 0
text_ctrl_c_echo:    db "^C", 13, 10, 0
text_default_break:  db "ctrl-c-default-end", 0
text_unsupported:    db "unsupported-int21 AX", 0
text_stdout_write:   db "stdout-write", 0
text_divide_error:   db "fault divide-error", 0
text_invalid_opcode: db "fault invalid-opcode", 0
text_no_coprocessor: db "fault no-coprocessor", 0
text_machine_exit:   db "machine-exit", 0
