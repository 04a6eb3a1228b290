; The arithmetic that the 8086 has no instruction for, called by the code that
; ir86 writes. Each routine is assembled only when the translated program
; defines USES_<its name>.
;
; 32 bits: a in DX:AX, b in CX:BX (a shift count in CX); the result in DX:AX.
; 64 bits: b pushed (high word first), then a; a shift count is one word in
; place of b. The result in BX:CX:DX:AX (AX lowest); the routine removes its
; arguments. 16-bit signed division: AX / CX, quotient in AX, remainder in DX.
; Every routine preserves SI, DI, BP and a clear direction flag.
;
; Signed division here divides magnitudes: IDIV on an 8086 or 8088 faults
; when the quotient is the most negative number (-32768 for a word), which
; a 286 and later allow, and its remainder is only known for the word sizes.

cpu 8086

%ifdef USES_ir86_udiv32
%define NEEDS_udivmod32
%endif
%ifdef USES_ir86_urem32
%define NEEDS_udivmod32
%endif
%ifdef USES_ir86_sdiv32
%define NEEDS_sdivmod32
%endif
%ifdef USES_ir86_srem32
%define NEEDS_sdivmod32
%endif
%ifdef NEEDS_sdivmod32
%define NEEDS_udivmod32
%endif
%ifdef USES_ir86_udiv64
%define NEEDS_udivmod64
%endif
%ifdef USES_ir86_urem64
%define NEEDS_udivmod64
%endif
%ifdef USES_ir86_sdiv64
%define NEEDS_udivmod64
%endif
%ifdef USES_ir86_srem64
%define NEEDS_udivmod64
%endif

section .text

; ---------------------------------------------------------------- 16 bits

%ifdef USES_ir86_sdivmod16
ir86_sdivmod16:
    push si
    push di
    mov si, ax                  ; bit 15: the remainder's sign (the dividend's)
    mov di, ax
    xor di, cx                  ; bit 15: the quotient's sign
    test ax, ax
    jns .dividend_positive
    neg ax
.dividend_positive:
    test cx, cx
    jns .divisor_positive
    neg cx
.divisor_positive:
    xor dx, dx
    div cx
    test di, di
    jns .quotient_signed
    neg ax
.quotient_signed:
    test si, si
    jns .remainder_signed
    neg dx
.remainder_signed:
    pop di
    pop si
    ret
%endif

; ---------------------------------------------------------------- 32 bits

%ifdef USES_ir86_mul32
; (ah * 2^16 + al)(bh * 2^16 + bl) mod 2^32 = al * bl + ((ah * bl + al * bh) mod 2^16) * 2^16
ir86_mul32:
    push si
    push di
    mov si, ax                  ; al
    mov ax, dx
    mul bx                      ; ah * bl
    mov di, ax
    mov ax, si
    mul cx                      ; al * bh
    add di, ax
    mov ax, si
    mul bx                      ; al * bl
    add dx, di
    pop di
    pop si
    ret
%endif

%ifdef USES_ir86_mul32_wide
; The whole 64-bit product of DX:AX and CX:BX in BX:CX:DX:AX: the four word
; products, a1 * b1 * 2^32 + (a1 * b0 + a0 * b1) * 2^16 + a0 * b0.
ir86_mul32_wide:
    push si
    push di
    push bp
    mov si, ax                  ; a0
    mov di, dx                  ; a1
    mul bx                      ; a0 * b0
    push ax                     ; r0
    mov bp, dx                  ; r1
    mov ax, di
    mul bx                      ; a1 * b0
    add bp, ax
    adc dx, 0                   ; below 2^32: no carry out
    mov bx, dx                  ; r2
    mov ax, si
    mul cx                      ; a0 * b1
    add bp, ax
    adc bx, dx
    sbb si, si                  ; -1 where r2 carried into r3
    mov ax, di
    mul cx                      ; a1 * b1
    add ax, bx
    adc dx, 0                   ; below 2^32 again
    sub dx, si                  ; r3 takes the carry
    mov bx, dx
    mov cx, ax
    mov dx, bp
    pop ax
    pop bp
    pop di
    pop si
    ret
%endif

%ifdef NEEDS_udivmod32
; DX:AX / CX:BX, unsigned: the quotient in DX:AX, the remainder in CX:BX.
ir86_udivmod32:
    test cx, cx
    jnz .wide_divisor
    ; A divisor below 2^16: long division by words, two DIVs.
    mov cx, ax
    mov ax, dx
    xor dx, dx
    div bx                      ; the high word of the quotient
    xchg ax, cx
    div bx                      ; the low word; DX the remainder
    mov bx, dx
    mov dx, cx
    xor cx, cx
    ret
.wide_divisor:
    ; Shift and subtract, one quotient bit a pass: DI:SI the dividend that
    ; becomes the quotient, DX:AX the remainder, BP the passes left.
    push si
    push di
    push bp
    mov si, ax
    mov di, dx
    xor ax, ax
    xor dx, dx
    mov bp, 32
.pass:
    shl si, 1
    rcl di, 1
    rcl ax, 1
    rcl dx, 1                   ; after k passes the remainder is below 2^k: no carry
    cmp dx, cx
    jb .next
    ja .subtract
    cmp ax, bx
    jb .next
.subtract:
    sub ax, bx
    sbb dx, cx
    inc si
.next:
    dec bp
    jnz .pass
    mov bx, ax
    mov cx, dx
    mov ax, si
    mov dx, di
    pop bp
    pop di
    pop si
    ret
%endif

%ifdef NEEDS_sdivmod32
; DX:AX / CX:BX, signed, rounded toward zero: the quotient in DX:AX, the
; remainder (with the dividend's sign) in CX:BX.
ir86_sdivmod32:
    push si
    push di
    mov si, dx
    mov di, dx
    xor di, cx
    test dx, dx
    jns .dividend_positive
    neg dx
    neg ax
    sbb dx, 0
.dividend_positive:
    test cx, cx
    jns .divisor_positive
    neg cx
    neg bx
    sbb cx, 0
.divisor_positive:
    call ir86_udivmod32
    test di, di
    jns .quotient_signed
    neg dx
    neg ax
    sbb dx, 0
.quotient_signed:
    test si, si
    jns .remainder_signed
    neg cx
    neg bx
    sbb cx, 0
.remainder_signed:
    pop di
    pop si
    ret
%endif

%ifdef USES_ir86_udiv32
ir86_udiv32:
    jmp ir86_udivmod32
%endif

%ifdef USES_ir86_urem32
ir86_urem32:
    call ir86_udivmod32
    mov ax, bx
    mov dx, cx
    ret
%endif

%ifdef USES_ir86_sdiv32
ir86_sdiv32:
    jmp ir86_sdivmod32
%endif

%ifdef USES_ir86_srem32
ir86_srem32:
    call ir86_sdivmod32
    mov ax, bx
    mov dx, cx
    ret
%endif

; Shifts of DX:AX by CX bits (0 to 31): a whole word at once, then a byte,
; then bit by bit.
%ifdef USES_ir86_shl32
ir86_shl32:
    cmp cx, 16
    jb .bits
    mov dx, ax
    xor ax, ax
    sub cx, 16
.bits:
    cmp cl, 8
    jb .bit_count
    mov dh, dl                  ; a byte at once: four moves for eight passes
    mov dl, ah
    mov ah, al
    mov al, 0
    sub cl, 8
.bit_count:
    jcxz .done
.bit:
    shl ax, 1
    rcl dx, 1
    loop .bit
.done:
    ret
%endif

%ifdef USES_ir86_lshr32
ir86_lshr32:
    cmp cx, 16
    jb .bits
    mov ax, dx
    xor dx, dx
    sub cx, 16
.bits:
    cmp cl, 8
    jb .bit_count
    mov al, ah                  ; a byte at once: four moves for eight passes
    mov ah, dl
    mov dl, dh
    mov dh, 0
    sub cl, 8
.bit_count:
    jcxz .done
.bit:
    shr dx, 1
    rcr ax, 1
    loop .bit
.done:
    ret
%endif

%ifdef USES_ir86_ashr32
ir86_ashr32:
    cmp cx, 16
    jb .bits
    mov ax, dx
    cwd
    sub cx, 16
.bits:
    jcxz .done
.bit:
    sar dx, 1
    rcr ax, 1
    loop .bit
.done:
    ret
%endif

; ---------------------------------------------------------------- 64 bits
; After PUSH BP / MOV BP, SP: a at [BP+4] (words 4, 6, 8, 10), b or the
; shift count at [BP+12].

%ifdef USES_ir86_mul64
; r[i+j] += a[i] * b[j] for the word products below 2^64 (i + j of 1 to 3),
; the carry taken up to the top word r3.
%macro ir86_product 2
    mov ax, [bp + 4 + 2 * %1]
    mul word [bp + 12 + 2 * %2]
    add [bp - 12 + 2 * (%1 + %2)], ax
%if %1 + %2 < 3
    adc [bp - 10 + 2 * (%1 + %2)], dx
%endif
%if %1 + %2 < 2
    adc word [bp - 6], 0
%endif
%endmacro

ir86_mul64:
    push bp
    mov bp, sp
    push si
    push di
    xor ax, ax
    push ax                     ; r3 at [bp-6]
    push ax                     ; r2
    mov ax, [bp + 4]
    mul word [bp + 12]          ; a0 * b0 is r1:r0 itself
    push dx
    push ax                     ; r0 at [bp-12]
    ir86_product 0, 1
    ir86_product 1, 0
    ir86_product 0, 2
    ir86_product 1, 1
    ir86_product 2, 0
    ir86_product 0, 3
    ir86_product 1, 2
    ir86_product 2, 1
    ir86_product 3, 0
    pop ax
    pop dx
    pop cx
    pop bx
    pop di
    pop si
    pop bp
    ret 16
%endif

%ifdef NEEDS_udivmod64
; Unsigned division of the a and b of the caller's frame (BP as the routines
; below set it): the quotient replaces a, the remainder in BX:CX:DX:AX.
; Shift and subtract, one quotient bit a pass, SI the passes left.
ir86_udivmod64:
    xor ax, ax
    xor dx, dx
    xor cx, cx
    xor bx, bx
    mov si, 64
.pass:
    shl word [bp + 4], 1
    rcl word [bp + 6], 1
    rcl word [bp + 8], 1
    rcl word [bp + 10], 1
    rcl ax, 1
    rcl dx, 1
    rcl cx, 1
    rcl bx, 1                   ; after k passes the remainder is below 2^k: no carry
    cmp bx, [bp + 18]
    jb .next
    ja .subtract
    cmp cx, [bp + 16]
    jb .next
    ja .subtract
    cmp dx, [bp + 14]
    jb .next
    ja .subtract
    cmp ax, [bp + 12]
    jb .next
.subtract:
    sub ax, [bp + 12]
    sbb dx, [bp + 14]
    sbb cx, [bp + 16]
    sbb bx, [bp + 18]
    or byte [bp + 4], 1
.next:
    dec si
    jnz .pass
    ret

; Negates the quad at [BP+%1] in place.
%macro ir86_negate_quad 1
    not word [bp + %1]
    not word [bp + %1 + 2]
    not word [bp + %1 + 4]
    not word [bp + %1 + 6]
    add word [bp + %1], 1
    adc word [bp + %1 + 2], 0
    adc word [bp + %1 + 4], 0
    adc word [bp + %1 + 6], 0
%endmacro

; Makes a and b their magnitudes; DI bit 15 the sign the result takes (the
; quotient's with %1 = 1, the remainder's with %1 = 0).
%macro ir86_signed_operands 1
    mov di, [bp + 10]
%if %1
    xor di, [bp + 18]
%endif
    test word [bp + 10], 0x8000
    jz %%dividend_positive
    ir86_negate_quad 4
%%dividend_positive:
    test word [bp + 18], 0x8000
    jz %%divisor_positive
    ir86_negate_quad 12
%%divisor_positive:
%endmacro

%macro ir86_quotient_to_registers 0
    mov ax, [bp + 4]
    mov dx, [bp + 6]
    mov cx, [bp + 8]
    mov bx, [bp + 10]
%endmacro

; Negates BX:CX:DX:AX when DI is negative.
%macro ir86_apply_sign 0
    test di, di
    jns %%done
    not ax
    not dx
    not cx
    not bx
    add ax, 1
    adc dx, 0
    adc cx, 0
    adc bx, 0
%%done:
%endmacro

%macro ir86_enter 0
    push bp
    mov bp, sp
    push si
    push di
%endmacro

%macro ir86_leave 0
    pop di
    pop si
    pop bp
    ret 16
%endmacro
%endif

%ifdef USES_ir86_udiv64
ir86_udiv64:
    ir86_enter
    call ir86_udivmod64
    ir86_quotient_to_registers
    ir86_leave
%endif

%ifdef USES_ir86_urem64
ir86_urem64:
    ir86_enter
    call ir86_udivmod64
    ir86_leave
%endif

%ifdef USES_ir86_sdiv64
ir86_sdiv64:
    ir86_enter
    ir86_signed_operands 1
    call ir86_udivmod64
    ir86_quotient_to_registers
    ir86_apply_sign
    ir86_leave
%endif

%ifdef USES_ir86_srem64
ir86_srem64:
    ir86_enter
    ir86_signed_operands 0
    call ir86_udivmod64
    ir86_apply_sign
    ir86_leave
%endif

; Shifts of the quad a by the count (0 to 63): whole words first, then a
; byte (the arithmetic shift excepted), then bit by bit.

%ifdef USES_ir86_shl64
ir86_shl64:
    push bp
    mov bp, sp
    push si
    mov ax, [bp + 4]
    mov dx, [bp + 6]
    mov cx, [bp + 8]
    mov bx, [bp + 10]
    mov si, [bp + 12]
.words:
    cmp si, 16
    jb .bits
    mov bx, cx
    mov cx, dx
    mov dx, ax
    xor ax, ax
    sub si, 16
    jmp .words
.bits:
    cmp si, 8
    jb .bit_count
    mov bh, bl                  ; a byte at once: eight moves for eight passes
    mov bl, ch
    mov ch, cl
    mov cl, dh
    mov dh, dl
    mov dl, ah
    mov ah, al
    mov al, 0
    sub si, 8
.bit_count:
    test si, si
    jz .done
.bit:
    shl ax, 1
    rcl dx, 1
    rcl cx, 1
    rcl bx, 1
    dec si
    jnz .bit
.done:
    pop si
    pop bp
    ret 10
%endif

%ifdef USES_ir86_lshr64
ir86_lshr64:
    push bp
    mov bp, sp
    push si
    mov ax, [bp + 4]
    mov dx, [bp + 6]
    mov cx, [bp + 8]
    mov bx, [bp + 10]
    mov si, [bp + 12]
.words:
    cmp si, 16
    jb .bits
    mov ax, dx
    mov dx, cx
    mov cx, bx
    xor bx, bx
    sub si, 16
    jmp .words
.bits:
    cmp si, 8
    jb .bit_count
    mov al, ah                  ; a byte at once: eight moves for eight passes
    mov ah, dl
    mov dl, dh
    mov dh, cl
    mov cl, ch
    mov ch, bl
    mov bl, bh
    mov bh, 0
    sub si, 8
.bit_count:
    test si, si
    jz .done
.bit:
    shr bx, 1
    rcr cx, 1
    rcr dx, 1
    rcr ax, 1
    dec si
    jnz .bit
.done:
    pop si
    pop bp
    ret 10
%endif

%ifdef USES_ir86_ashr64
ir86_ashr64:
    push bp
    mov bp, sp
    push si
    mov ax, [bp + 4]
    mov dx, [bp + 6]
    mov cx, [bp + 8]
    mov bx, [bp + 10]
    mov si, [bp + 12]
.words:
    cmp si, 16
    jb .bits
    mov ax, dx
    mov dx, cx
    mov cx, bx
    push cx                     ; BX becomes its sign in every bit
    mov cl, 15
    sar bx, cl
    pop cx
    sub si, 16
    jmp .words
.bits:
    test si, si
    jz .done
.bit:
    sar bx, 1
    rcr cx, 1
    rcr dx, 1
    rcr ax, 1
    dec si
    jnz .bit
.done:
    pop si
    pop bp
    ret 10
%endif
