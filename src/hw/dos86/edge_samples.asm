; The 8086 body of the span timer's edge waits and samples
; (timing/edge_samples.h), by hand, so that its times on the slowest PC are
; known to the clock.
;
; Cycle counts are those of a 4.77 MHz 8088 (IBM PC 5150: one clock is
; 209.5 ns; a PIT tick is exactly 4 clocks), from Intel's published 8086/8088
; instruction timings, taking for each instruction the larger of
;   - its execution clocks, plus one wait state for each I/O byte (the PC's
;     I/O bus cycles are 5 clocks, memory cycles 4), and
;   - its bus time: 4 clocks for every byte of the instruction fetched (a
;     taken branch empties the prefetch queue, so in a loop every byte is
;     fetched again on every pass) and for every byte read or written, 5 for
;     an I/O byte.
; Written "clocks/bytes". DRAM refresh (DMA channel 0, every 72 clocks =
; 15.1 us) steals about 4 clocks more from every other pass. Overlap of the
; prefetch with execution can make a pass up to about 5 clocks shorter.
;
; One pass of a wait is a status read, a bit test and a LOOPZ or LOOPNZ that
; both tests the bit and counts the pass: 35 clocks (7.3 us) while the bit
; is low, 36 (7.5 us) while it is high. A status pulse shorter than one pass
; can fall between two reads and be missed.
;
; From the status read that shows the edge to the latch command's write:
; 45 clocks (9.4 us), the same for all four samples; the whole latch path,
; the sample stored, 113 clocks (23.7 us). From one sample's edge to the
; first status read of the next wait: 172 clocks (36 us), shorter than a
; line of every adapter whose line pulse an 8088 sees.
;
; Every wait gives up once 0.5 s (EDGE_WAIT_TICKS) of the PIT's time have
; passed without its edge. The pass does not look at the PIT: CX counts
; EDGE_WAIT_BLOCK passes (the LOOPZ/LOOPNZ of each pass), and once a block
; wait_time_left latches the counter, takes the ticks since the reading in BX
; off the wait's time in [wait_units_left] (units of 16 ticks) and starts a
; new block. BX holds the last PIT reading throughout: a sample, a block's
; look, or the reading taken when a span or a wait begins. A block lasts
; 512 passes, 4 ms on a 4.77 MHz 8088; the pass that ends one takes about
; 150 clocks more.

cpu 8086

PIT_CHANNEL0      equ 0x40
PIT_COMMAND       equ 0x43
PIT_CH0_LATCH     equ 0x00          ; counter latch, channel 0
EDGE_WAIT_BLOCK   equ 512           ; passes between two looks at the PIT
EDGE_WAIT_UNITS   equ 37287         ; x 16 ticks = 596592 ticks: 0.5 s

; Registers of every wait: DX the status port, AH the bit's mask, CX the
; passes left in the block, BX the last PIT reading; AL is destroyed. %1:
; where to go when the time is up.

; Waits for a 0 -> 1 transition: a 1 already present does not count.
%macro WAIT_RISING 1
    mov word [wait_units_left], EDGE_WAIT_UNITS  ;  32/6
    mov cx, EDGE_WAIT_BLOCK         ;  12/3
    jmp short %%high                ;  15/2
%%high_spent:                       ; a block of passes with the bit high
    call wait_time_left
    jnc %%high
    jmp %1
%%high_last:                        ; the bit fell on a block's last pass
    call wait_time_left
    jnc %%low
    jmp %1
%%low_spent:
    call wait_time_left
    jnc %%low
    jmp %1
%%high:
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
    loopnz %%high                   ;  19/2 taken, 8/2 not: 36 a pass
    jnz %%high_spent                ;   8/2 not taken
    jcxz %%high_last                ;   8/2 not taken
%%low:
    in al, dx                       ;   9/1  the read that sees the edge
    test al, ah                     ;   8/2
    loopz %%low                     ;  18/2 taken, 8/2 not: 35 a pass
    jz %%low_spent                  ;   8/2 not taken: the bit is high
%endmacro

; Waits for a 1 -> 0 transition: a 0 already present does not count.
%macro WAIT_FALLING 1
    mov word [wait_units_left], EDGE_WAIT_UNITS  ;  32/6
    mov cx, EDGE_WAIT_BLOCK         ;  12/3
    jmp short %%low                 ;  15/2
%%low_spent:                        ; a block of passes with the bit low
    call wait_time_left
    jnc %%low
    jmp %1
%%low_last:                         ; the bit rose on a block's last pass
    call wait_time_left
    jnc %%high
    jmp %1
%%high_spent:
    call wait_time_left
    jnc %%high
    jmp %1
%%low:
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
    loopz %%low                     ;  18/2 taken, 8/2 not: 35 a pass
    jz %%low_spent                  ;   8/2 not taken
    jcxz %%low_last                 ;   8/2 not taken
%%high:
    in al, dx                       ;   9/1  the read that sees the edge
    test al, ah                     ;   8/2
    loopnz %%high                   ;  19/2 taken, 8/2 not: 36 a pass
    jnz %%high_spent                ;   8/2 not taken: the bit is low
%endmacro

; BX = PIT channel 0 now; AL destroyed. Where a span or a wait begins.
%macro READ_PIT_TO_BX 0
    mov al, PIT_CH0_LATCH
    out PIT_COMMAND, al
    in al, PIT_CHANNEL0
    mov bl, al
    in al, PIT_CHANNEL0
    mov bh, al
%endmacro

; The latch command as the first port access after the edge, the two reads
; of the latched count at once, the sample stored at DI, DI past it.
; From the status read that saw the edge, TEST, LOOPZ/LOOPNZ and Jcc not
; taken and the MOV below are 8 + 8 + 8 + 8 = 32 clocks, 45 with the latch
; write: 113 clocks in all. BX takes the sample, and so the last PIT
; reading for the next wait's time.
%macro LATCH_TO_DI 0
    mov al, PIT_CH0_LATCH           ;   8/2
    out PIT_COMMAND, al             ;  13/2  the count is held from here
    in al, PIT_CHANNEL0             ;  13/2  low byte
    mov bl, al                      ;   8/2
    in al, PIT_CHANNEL0             ;  13/2  high byte
    mov bh, al                      ;   8/2
    mov [di], bx                    ;  18/2
    inc di                          ;   4/1
    inc di                          ;   4/1
%endmacro

; The four samples of a span: %1 the wait macro. Arguments: [BP+4] port,
; [BP+6] mask, [BP+8] the edges between T2 and T3, [BP+10] the samples.
; Every sample leaves the same wait through the same latch path; after T2
; the edges between pass without a latch, then the same path takes T3.
%macro SAMPLE_EDGES 1
    push bp
    mov bp, sp
    push si
    push di
    mov dx, [bp + 4]
    mov ah, [bp + 6]
    mov si, [bp + 8]
    mov di, [bp + 10]
    lea bp, [di + 6]                ; the slot of T3
    READ_PIT_TO_BX
.sample:
    %1 .lost
    LATCH_TO_DI
    cmp di, bp                      ;   8/2
    jb .sample                      ;  16/2 taken: after T0 and T1
    ja .done                        ; after T3
    test si, si                     ; after T2: the edges between
    jz .sample
.between:
    %1 .lost
    dec si                          ;   4/1
    jnz .between                    ;  16/2
    jmp .sample
.done:
    mov ax, 1
    jmp .return
.lost:
    xor ax, ax
.return:
    pop di
    pop si
    pop bp
    ret
%endmacro

section .text

; Once a block of passes: the ticks since the PIT reading in BX come off the
; wait's time, in whole units of 16 ticks (the rest counts at the next look,
; so that blocks shorter than 16 ticks still add up). CF set when the time
; is up. BX moves on by the units taken, CX gets a new block; AX, DX kept.
wait_time_left:
    push ax
    push dx
    mov al, PIT_CH0_LATCH
    out PIT_COMMAND, al
    in al, PIT_CHANNEL0
    mov ah, al
    in al, PIT_CHANNEL0
    xchg al, ah                     ; AX = the count now
    mov dx, bx
    sub dx, ax                      ; the ticks since the reading in BX
    jz .still
    and dl, 0xF0                    ; in whole units of 16
    sub bx, dx
    mov cl, 4
    shr dx, cl
    jmp short .take
.still:                             ; a PIT that stands still: a unit a block,
    inc dx                          ; so that a wait on a dead bit still ends
.take:
    sub [wait_units_left], dx       ; CF: more have passed than were left
    pop dx
    pop ax
    mov cx, EDGE_WAIT_BLOCK
    ret

; bool wait_rising(uint16_t port, uint8_t mask)
_Z11wait_risingth:
    mov bx, sp
    mov dx, [bx + 2]
    mov ah, [bx + 4]
    READ_PIT_TO_BX
    WAIT_RISING .lost
    mov ax, 1
    ret
.lost:
    xor ax, ax
    ret

; bool wait_falling(uint16_t port, uint8_t mask)
_Z12wait_fallingth:
    mov bx, sp
    mov dx, [bx + 2]
    mov ah, [bx + 4]
    READ_PIT_TO_BX
    WAIT_FALLING .lost
    mov ax, 1
    ret
.lost:
    xor ax, ax
    ret

; void start_wait_clock(): every routine here takes its own reading.
_Z16start_wait_clockv:
    ret

; uint32_t wait_ticks_taken(): the units the last wait used, as ticks.
_Z16wait_ticks_takenv:
    mov ax, EDGE_WAIT_UNITS
    sub ax, [wait_units_left]
    xor dx, dx
    mov cx, 4
.times_16:
    shl ax, 1
    rcl dx, 1
    loop .times_16
    ret

; uint16_t time_poll_passes(uint16_t port, uint16_t passes): the ticks of
; `passes` passes shaped as a wait's, on a mask of 0 that never ends them.
_Z16time_poll_passestt:
    mov bx, sp
    mov dx, [bx + 2]
    mov cx, [bx + 4]
    READ_PIT_TO_BX
    xor ah, ah
.pass:
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
    loopz .pass                     ;  18/2 taken: 35 a pass, as a wait's
    mov al, PIT_CH0_LATCH
    out PIT_COMMAND, al
    in al, PIT_CHANNEL0
    mov ah, al
    in al, PIT_CHANNEL0
    xchg al, ah
    sub bx, ax
    mov ax, bx
    ret

; bool sample_rising_edges(uint16_t port, uint8_t mask, uint16_t between,
;                          SpanSamples* samples)
_Z19sample_rising_edgesthtP11SpanSamples:
    SAMPLE_EDGES WAIT_RISING

; bool sample_falling_edges(uint16_t port, uint8_t mask, uint16_t between,
;                           SpanSamples* samples)
_Z20sample_falling_edgesthtP11SpanSamples:
    SAMPLE_EDGES WAIT_FALLING

section .bss

wait_units_left: resw 1             ; the wait's time left, in 16-tick units
