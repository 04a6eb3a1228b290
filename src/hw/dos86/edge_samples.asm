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
; The status reads of a wait come in groups of EDGE_WAIT_GROUP: each read is
; followed by one bit test and a short branch out of the wait, 9 + 8 + 8 = 25
; clocks (5.24 us) to the next read, except the group's last, whose LOOPZ or
; LOOPNZ both tests the bit and counts the group: 35 clocks (7.3 us; LOOPNZ
; 36) from it to the group's first read. A group of 8 reads is 210 clocks
; (211), 26.25 clocks (5.50 us) a read. A status pulse can fall between two
; reads and be missed when it is shorter than the gap it falls in: the EGA's
; 350-line modes (5.4 to 6.9 us) and the VGA (6.36 us) are longer than 25
; clocks, and the waits between the edges of a span leave their gap of 35
; clocks where no line pulse falls (the README's 8088 section).
;
; Whichever read of a group sees the edge, the path out is the same 24
; clocks: TEST and a Jcc taken (8 + 16), or TEST, the LOOPZ/LOOPNZ and the
; Jcc after it, neither taken (8 + 8 + 8). The spans' waits are written out
; once for each sample (SAMPLE_EDGES): from the status read that shows the
; edge to the latch command's write, 57 clocks (11.9 us), the same for all
; four samples; from one sample's edge to the first status read of the next
; wait's second half, which must come within the next line's pulse: 133
; clocks (27.9 us; with the 223 of a shared wait called in a loop, every
; sample after T0 came a line late on a VGA, whose line and pulse are 182).

; Every wait gives up once 0.5 s (EDGE_WAIT_TICKS) of the PIT's time have
; passed without its edge. The reads do not look at the PIT: CX counts the
; groups of a block of EDGE_WAIT_BLOCK reads (the LOOPZ/LOOPNZ of each
; group), and once a block is spent wait_time_left latches the counter,
; takes the ticks since the last reading off the wait's time in
; [wait_units_left] (units of 16 ticks) and starts a new block. The last
; reading is the sample or the reading in BX where a wait began, then each
; look's ([look_reading]).
; A block lasts 512 reads, 2.8 ms on a 4.77 MHz 8088; the group that ends
; one takes about 150 clocks more. Every wait starts a block of its own: a
; line span's waits each last a line, far fewer than 512 reads, so that no
; look at the PIT falls between its samples. A span's waits set no time of
; their own as they begin: the first look of each gives it the whole time
; (wait_time_left).

cpu 8086

PIT_CHANNEL0      equ 0x40
PIT_COMMAND       equ 0x43
PIT_CH0_LATCH     equ 0x00          ; counter latch, channel 0
EDGE_WAIT_GROUP_SHIFT equ 3
EDGE_WAIT_GROUP   equ 1 << EDGE_WAIT_GROUP_SHIFT  ; status reads a group: 8
EDGE_WAIT_BLOCK   equ 512           ; reads between two looks at the PIT
EDGE_WAIT_FRAME_GROUP equ 4         ; the frame spans' reads a group
EDGE_WAIT_UNITS   equ 37287         ; x 16 ticks = 596592 ticks: 0.5 s

; Registers of every wait: DX the status port, AH the bit's mask, CX the
; groups left in the block, BX the PIT reading the wait began at; AL is
; destroyed.

; [wait_block_groups] holds the groups of a block for the waits of the
; routine running, so that every block is EDGE_WAIT_BLOCK reads.

; One group of %5 reads, %1 its label: each read but the last leaves
; through %2 (JNZ: the bit is set; JZ: it is clear) to %3; the last loops
; with %4 (LOOPZ while clear, LOOPNZ while set) and falls through when the
; bit has changed or the block is spent.
%macro READ_GROUP 5
%1:
%rep %5 - 1
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
    %2 %3                           ;   8/2 not taken: 25 a read
%endrep
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
    %4 %1                           ;  18/2 taken (LOOPNZ 19): 35 (36) to the next read
%endmacro

; A wait's two halves, %1 the prefix of its labels: until the bit is in the
; state %2 names (clear, set), then until it is in the other, in groups of
; %3 reads. After the second half the wait falls through with the edge seen.
; A 1 (0) already present when the wait begins does not count.
%macro WAIT_BODY 3
    mov word [wait_units_left], EDGE_WAIT_UNITS  ;  32/6
    mov cx, EDGE_WAIT_BLOCK / %3    ;  12/3
%ifidn %2, clear
    READ_GROUP %{1}_first, jz, %{1}_second, loopnz, %3
    jnz %{1}_first_spent            ;   8/2 not taken: the bit is clear
    READ_GROUP %{1}_second, jnz, %{1}_seen, loopz, %3
    jz %{1}_second_spent            ;   8/2 not taken: the bit is set
%else
    READ_GROUP %{1}_first, jnz, %{1}_second, loopz, %3
    jz %{1}_first_spent             ;   8/2 not taken: the bit is set
    READ_GROUP %{1}_second, jz, %{1}_seen, loopnz, %3
    jnz %{1}_second_spent           ;   8/2 not taken: the bit is clear
%endif
%{1}_seen:
%endmacro

; The blocks' ends of the wait %1, put where no path runs through them: each
; looks at the PIT and goes on with the half it came from, or to %2 when the
; time is up.
%macro WAIT_BLOCK_ENDS 2
%{1}_first_spent:
    mov al, WAIT_NUMBER_ALONE
    call wait_time_left
    jnc %{1}_first
    jmp %2
%{1}_second_spent:
    mov al, WAIT_NUMBER_ALONE
    call wait_time_left
    jnc %{1}_second
    jmp %2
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

; The four samples of a span, for an 8088 whose status reads see a VGA's
; line pulse (30 clocks in a line of 152) only when the path from one
; sample's edge to the first read that can see the next edge is shorter than
; the line plus its pulse, less a read's gap: every wait is written out once
; for each sample, the counts stay in registers until the last edge, and each
; latch falls straight into the next wait.
;
; One wait of a span, %1 its labels' prefix, %2 the state (clear, set) of
; the bit its first half waits for, %3 the reads of a group, %4 the wait's
; number for wait_time_left. CX holds the groups of its block. The first
; half is one read here (the latch path before it outlasts a line pulse on
; an 8088) and a group out of line (SPAN_WAIT_FIRST_HALF) when the bit is
; still in the other state: from that read to the second half's first, 9 +
; 8 + 8 = 25 clocks when it needs no more. The wait falls through at
; %1_seen with the edge seen.
%macro SPAN_WAIT 4
%1:
    in al, dx                       ;   9/1
    test al, ah                     ;   8/2
%ifidn %2, clear
    jnz %{1}_first                  ;   8/2 not taken: the bit is clear
    READ_GROUP %{1}_second, jnz, %{1}_seen, loopz, %3
    jz %{1}_second_spent            ;   8/2 not taken: the bit is set
%else
    jz %{1}_first                   ;   8/2 not taken: the bit is set
    READ_GROUP %{1}_second, jz, %{1}_seen, loopnz, %3
    jnz %{1}_second_spent           ;   8/2 not taken: the bit is clear
%endif
%{1}_seen:
%endmacro

; The out-of-line parts of the wait %1 (arguments as SPAN_WAIT's): the first
; half's group, and the ends of its blocks, each looking at the PIT as wait
; %4.
%macro SPAN_WAIT_FIRST_HALF 4
%ifidn %2, clear
    READ_GROUP %{1}_first, jz, %{1}_second, loopnz, %3
    jnz %{1}_first_spent
%else
    READ_GROUP %{1}_first, jnz, %{1}_second, loopz, %3
    jz %{1}_first_spent
%endif
    jmp %{1}_second
%{1}_first_spent:
    mov al, %4
    call wait_time_left
    jnc %{1}_first
    jmp .lost
%{1}_second_spent:
    mov al, %4
    call wait_time_left
    jnc %{1}_second
    jmp .lost
%endmacro

; The latch after the edge of a wait, and the first reading of the latched
; count into AL: the same 12 clocks before the latch after every edge (MOV
; CX for the next wait after T0, T1 and T2; DEC BP and JNZ not taken after
; T3), 24 + 12 + 8 + 13 = 57 clocks from the status read that saw the edge
; to the latch command's write.
%macro SPAN_LATCH 0
    mov al, PIT_CH0_LATCH           ;   8/2
    out PIT_COMMAND, al             ;  13/2  the count is held from here
    in al, PIT_CHANNEL0             ;  13/2  low byte
%endmacro

; The four samples of a span: %1 the state of the bit the waits' first
; halves wait for (clear: rising edges; set: falling), %2 the reads of a
; group. Arguments: [BP+4] port, [BP+6] mask, [BP+8] the edges between T2
; and T3, [BP+10] the samples.
;
; Registers: DX the port, AH the mask, CX the groups left in the block, BX
; the last sample (or the reading the span began at); SI takes T0 and DI
; T1 as the next sample comes into BX (both hold the mask in their high
; byte until then, so that XCHG gives it back to AH), BP counts the edges of
; T3's wait. After the last wait T3 goes to CX, and the four are stored.
;
; From the status read that sees an edge to the first read of the next
; wait's second half, the line's: 24 out of the wait, 12 + 8 + 13 to the
; latch, the count in 13 + 8 + 13 + 8 (MOV BL/MOV BH, or after T1 and T2
; XCHG AX,BX and XCHG AX,SI/DI, 4 + 4, for the first MOV), the first half's
; read 9 + 8 + 8 and the read: 133 clocks (27.9 us) after T0, T1 and T2, so
; that with a read's gap of 25 before it and refresh the next sample comes
; within a VGA's line and pulse of 182 clocks. From an edge between T2 and
; T3: 24 + 4 + 16 (JNZ taken) + 12 (MOV CX) + 15 (JMP) + 9 + 8 + 8 + 9 =
; 105 clocks.
%macro SAMPLE_EDGES 2
    push bp
    mov bp, sp
    push si
    push di
    mov dx, [bp + 4]
    mov ah, [bp + 6]
    mov si, ax                      ; the mask in SI's and DI's high byte
    mov di, ax
    mov bp, [bp + 8]
    inc bp                          ; T3's wait's edges: those between and T3's
    mov word [wait_block_groups], EDGE_WAIT_BLOCK / %2
    mov word [wait_units_left], EDGE_WAIT_UNITS
    mov byte [wait_number], WAIT_NUMBER_NONE
    READ_PIT_TO_BX
    mov cx, EDGE_WAIT_BLOCK / %2
    SPAN_WAIT .w0, %1, %2, 0
    mov cx, EDGE_WAIT_BLOCK / %2    ;  12/3
    SPAN_LATCH
    mov bl, al                      ;   8/2
    in al, PIT_CHANNEL0             ;  13/2  high byte
    mov bh, al                      ;   8/2  BX = T0
    SPAN_WAIT .w1, %1, %2, 1
    mov cx, EDGE_WAIT_BLOCK / %2    ;  12/3
    SPAN_LATCH
    xchg ax, bx                     ;   4/1  AX = T0, BL the low byte
    xchg ax, si                     ;   4/1  SI = T0, AH the mask
    in al, PIT_CHANNEL0             ;  13/2  high byte
    mov bh, al                      ;   8/2  BX = T1
    SPAN_WAIT .w2, %1, %2, 2
    mov cx, EDGE_WAIT_BLOCK / %2    ;  12/3
    SPAN_LATCH
    xchg ax, bx                     ;   4/1
    xchg ax, di                     ;   4/1  DI = T1
    in al, PIT_CHANNEL0             ;  13/2  high byte
    mov bh, al                      ;   8/2  BX = T2
.w3_next:
    SPAN_WAIT .w3, %1, %2, 3
    dec bp                          ;   4/1
    jnz .between                    ;   8/2 not taken: T3's edge
    SPAN_LATCH
    mov cl, al
    in al, PIT_CHANNEL0
    mov ch, al                      ; CX = T3
    mov bp, sp
    mov bp, [bp + 14]               ; the samples
    mov [bp], si
    mov [bp + 2], di
    mov [bp + 4], bx
    mov [bp + 6], cx
    mov ax, 1
    jmp .return
.between:                           ; an edge between T2 and T3
    mov cx, EDGE_WAIT_BLOCK / %2    ;  12/3
    jmp .w3_next                    ;  15/2
    SPAN_WAIT_FIRST_HALF .w0, %1, %2, 0
    SPAN_WAIT_FIRST_HALF .w1, %1, %2, 1
    SPAN_WAIT_FIRST_HALF .w2, %1, %2, 2
    SPAN_WAIT_FIRST_HALF .w3, %1, %2, 3
.lost:
    xor ax, ax
.return:
    pop di
    pop si
    pop bp
    ret
%endmacro

; The number a wait gives wait_time_left where no wait of a span has
; looked at the PIT yet.
WAIT_NUMBER_NONE  equ 0xFF
WAIT_NUMBER_ALONE equ 0xFE          ; wait_rising and wait_falling

section .text

; Once a block of groups: the ticks since the last reading, [look_reading],
; come off the wait's time, in whole units of 16 ticks (the rest counts at
; the next look, so that blocks shorter than 16 ticks still add up). CF set
; when the time is up. [look_reading] moves on by the units taken, CX gets
; a new block; AX, BX, DX kept (BX may hold a span's sample).
; AL is the wait's number in its routine: a span's waits do not set their
; time as they begin (it would lengthen the path from a sample to the next
; wait), so the first look of a wait gives it the whole time. A wait with
; another number began at the sample or reading in BX, and its time counts
; from there; another count of edges in BP alone is the next of the waits
; between T2 and T3, which began at no reading of its own: its time counts
; from the last look, up to a block before it began.
wait_time_left:
    cmp al, [wait_number]
    je .same_number
    mov [wait_number], al
    mov [look_reading], bx
    jmp short .new_wait
.same_number:
    cmp bp, [wait_edges_left]
    je .same_wait
.new_wait:
    mov [wait_edges_left], bp
    mov word [wait_units_left], EDGE_WAIT_UNITS
.same_wait:
    push ax
    push dx
    mov al, PIT_CH0_LATCH
    out PIT_COMMAND, al
    in al, PIT_CHANNEL0
    mov ah, al
    in al, PIT_CHANNEL0
    xchg al, ah                     ; AX = the count now
    mov dx, [look_reading]
    sub dx, ax                      ; the ticks since the last reading
    jz .still
    and dl, 0xF0                    ; in whole units of 16
    sub [look_reading], dx
    mov cl, 4
    shr dx, cl
    jmp short .take
.still:                             ; a PIT that stands still: a unit a block,
    inc dx                          ; so that a wait on a dead bit still ends
.take:
    sub [wait_units_left], dx       ; CF: more have passed than were left
    pop dx
    pop ax
    mov cx, [wait_block_groups]
    ret

; The frame bit's waits before a span: its pulses last 63 us and longer, and
; a group of one read (35 clocks, the LOOPZ/LOOPNZ testing the bit) keeps the
; code short.
EDGE_WAIT_GROUPS_OF_ONE equ 1

; bool wait_rising(uint16_t port, uint8_t mask)
_Z11wait_risingth:
    mov bx, sp
    mov dx, [bx + 2]
    mov ah, [bx + 4]
    mov word [wait_block_groups], EDGE_WAIT_BLOCK
    mov byte [wait_number], WAIT_NUMBER_NONE
    READ_PIT_TO_BX
    jmp short .wait
    WAIT_BLOCK_ENDS .w, .lost
.wait:
    WAIT_BODY .w, clear, EDGE_WAIT_GROUPS_OF_ONE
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
    mov word [wait_block_groups], EDGE_WAIT_BLOCK
    mov byte [wait_number], WAIT_NUMBER_NONE
    READ_PIT_TO_BX
    jmp short .wait
    WAIT_BLOCK_ENDS .w, .lost
.wait:
    WAIT_BODY .w, set, EDGE_WAIT_GROUPS_OF_ONE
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
; `passes` reads (whole groups, at least one) shaped as a wait's, on a mask
; of 0 that never ends them.
_Z16time_poll_passestt:
    mov bx, sp
    mov dx, [bx + 2]
    mov ax, [bx + 4]
    mov cl, EDGE_WAIT_GROUP_SHIFT
    shr ax, cl
    mov cx, ax                      ; the groups
    READ_PIT_TO_BX
    xor ah, ah
    READ_GROUP .pass, jnz, .timed, loopz, EDGE_WAIT_GROUP
.timed:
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
    SAMPLE_EDGES clear, EDGE_WAIT_GROUP

; bool sample_falling_edges(uint16_t port, uint8_t mask, uint16_t between,
;                           SpanSamples* samples)
; The frame bit's edges: pulses of 63 us and longer, read in groups of 4
; (3 x 25 + 35 = 110 clocks, 27.5 a read, the same whole PIT ticks a read
; as the line's 26.25 that time_poll_passes times) to keep the code short.
_Z20sample_falling_edgesthtP11SpanSamples:
    SAMPLE_EDGES set, EDGE_WAIT_FRAME_GROUP

section .bss

wait_units_left: resw 1             ; the wait's time left, in 16-tick units
wait_block_groups: resw 1           ; the groups of reads in a block
wait_edges_left: resw 1             ; BP of the wait that last looked
look_reading: resw 1                ; the PIT reading the next look counts from
wait_number: resb 1                 ; and its number (AL at the look)
