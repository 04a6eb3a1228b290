; Ends in the way the first letter of the command tail names:
;   d  divide by zero         u  invalid opcode        s  int 21h AH=30h
;   r  near return to PSP:0   t  int 20h               z  int 21h AH=00h
;   h  never (loops forever)  f  FNINIT, then int 21h AH=4Ch with status 0
;   anything else: int 21h AH=4Ch with status 3
; Each path writes "start" first, so that the output shows the program ran.
bits 16
cpu 386
org 0x100

    mov si, text_start
    call print_text
    mov al, [0x82]
    cmp al, 'd'
    je divide
    cmp al, 'u'
    je invalid
    cmp al, 's'
    je service
    cmp al, 'r'
    je near_return
    cmp al, 't'
    je int20
    cmp al, 'z'
    je ah00
    cmp al, 'h'
    je hang
    cmp al, 'f'
    je coprocessor
    mov ax, 0x4C03
    int 0x21

divide:
    xor dx, dx
    xor bx, bx
    mov ax, 1
    div bx
    jmp divide
invalid:
    ud2
service:
    mov ah, 0x30
    int 0x21
    jmp service
near_return:
    ret
int20:
    int 0x20
ah00:
    xor ah, ah
    int 0x21
hang:
    jmp hang
coprocessor:
    fninit
    mov ax, 0x4C00
    int 0x21

%include "com_io.inc"

text_start: db "start", 10, 0
