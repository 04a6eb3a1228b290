; Stands in for the translated program to show what the startup hands it.
; split_command_tail here copies the whole command tail as one argument, so
; that the tail, its length and the buffers the startup passes show in the
; arguments rastimer_main receives. rastimer_main, by the first letter of the
; tail after its blank:
;   m  runs the startup again with one paragraph less memory than the image,
;      its zeroed storage and 4 KiB of stack need: it must refuse (status 4)
;   M  runs it again with just enough memory, its zeroed storage first filled
;      with FFh, and writes "stack-top XXXX memory-top XXXX storage zero|dirty"
;   f  the same with all the memory DOS gave (64 KiB: the top is 0000)
;   anything else: writes "argc XXXX", each argument between brackets and
;      "end" when argv[argc] is a null pointer; returns 0107h (status 07h)

cpu 8086

STACK_NEED_BYTES equ 4096

section .text

_Z18split_command_tailPKchPcPS1_:
    push bp
    mov bp, sp
    push si
    push di
    mov si, [bp + 4]                ; tail
    mov cl, [bp + 6]                ; length
    xor ch, ch
    mov di, [bp + 8]                ; text
    mov bx, [bp + 10]               ; args
    xor ax, ax
    jcxz .done
    mov [bx], di
    rep movsb
    mov byte [di], 0
    inc ax
.done:
    pop di
    pop si
    pop bp
    ret

_Z13rastimer_mainiPPc:
    mov ax, sp
    add ax, 6                       ; argv, argc and the return address
    mov [stack_top], ax
    push bp
    mov bp, sp
    push si
    push di
    cmp byte [entered_again], 0
    jne .again
    mov al, [0x82]
    cmp al, 'm'
    je .one_paragraph_short
    cmp al, 'M'
    je .just_enough
    cmp al, 'f'
    je .enter_again
    jmp .show_arguments

.one_paragraph_short:
    call paragraphs_needed
    dec ax
    jmp .set_memory_top
.just_enough:
    call paragraphs_needed
.set_memory_top:
    mov bx, cs
    add ax, bx
    mov [0x02], ax
.enter_again:
    inc byte [entered_again]
    mov di, section..bss.start      ; what the startup must zero
    mov cx, bss_end
    sub cx, di
    mov al, 0xFF
    rep stosb
    jmp com_start

.again:
    mov si, text_stack_top
    mov ax, [stack_top]
    call print_named_hex16
    mov si, text_memory_top
    mov ax, [0x02]
    mov bx, cs
    sub ax, bx
    mov cl, 4
    shl ax, cl
    call print_named_hex16
    mov si, text_zero
    mov bx, probe_storage
.scan:
    cmp byte [bx], 0
    jne .dirty
    inc bx
    cmp bx, probe_storage_end
    jne .scan
    jmp .storage
.dirty:
    mov si, text_dirty
.storage:
    call print_text
    xor ax, ax
    jmp .return

.show_arguments:
    mov si, text_argc
    mov ax, [bp + 4]
    call print_named_hex16
    mov cx, ax
    mov bx, [bp + 6]
.argument:
    mov si, text_open
    call print_text
    mov si, [bx]
    call print_text
    mov si, text_close
    call print_text
    add bx, 2
    loop .argument
    cmp word [bx], 0
    jne .no_end
    mov si, text_end
    call print_text
.no_end:
    mov si, text_newline
    call print_text
    mov ax, 0x0107
.return:
    pop di
    pop si
    pop bp
    ret

; AX = the paragraphs the image, its zeroed storage and the stack need.
paragraphs_needed:
    mov ax, bss_end + STACK_NEED_BYTES + 15
    mov cl, 4
    shr ax, cl
    ret

%include "print86.inc"

section .data

entered_again:   db 0
text_argc:       db "argc ", 0
text_open:       db " [", 0
text_close:      db "]", 0
text_end:        db " end", 0
text_newline:    db 10, 0
text_stack_top:  db "stack-top ", 0
text_memory_top: db " memory-top ", 0
text_zero:       db " storage zero", 10, 0
text_dirty:      db " storage dirty", 10, 0

section .bss

stack_top:     resw 1
probe_storage: resb 64
probe_storage_end:

%include "break_stubs.inc"
