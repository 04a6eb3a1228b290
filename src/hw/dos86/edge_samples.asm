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
; Jcc after it, neither taken (8 + 8 + 8). From the status read that shows
; the edge to the latch command's write: 45 clocks (9.4 us), the same for all
; four samples; the whole latch path, the sample stored, 113 clocks
; (23.7 us). From one sample's edge to the first status read of the next
; wait: 190 clocks (40 us) after T0, T1 and T2, and 33 more to the
; first read of the wait's second half; shorter than a line plus its pulse
; on every adapter whose line pulse an 8088 sees, but for the VGA's line of
; 152 clocks (the README's 8088 section).
;
; Every wait gives up once 0.5 s (EDGE_WAIT_TICKS) of the PIT's time have
; passed without its edge. The reads do not look at the PIT: CX counts the
; groups of a block of EDGE_WAIT_BLOCK reads (the LOOPZ/LOOPNZ of each
; group), and once a block is spent wait_time_left latches the counter,
; takes the ticks since the reading in BX off the wait's time in
; [wait_units_left] (units of 16 ticks) and starts a new block. BX holds the last PIT reading throughout: a
; sample, a block's look, or the reading taken when a span or a wait begins.
; A block lasts 512 reads, 2.8 ms on a 4.77 MHz 8088; the group that ends
; one takes about 150 clocks more. Every wait starts a block of its own: a
; line span's waits each last a line, far fewer than 512 reads, so that no
; look at the PIT falls between its samples.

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
; groups left in the block, BX the last PIT reading; AL is destroyed.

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
    call wait_time_left
    jnc %{1}_first
    jmp %2
%{1}_second_spent:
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

; The four samples of a span: %1 the state of the bit the waits' first
; halves wait for (clear: rising edges; set: falling), %2 the reads of a
; group. Arguments: [BP+4]
; port, [BP+6] mask, [BP+8] the edges between T2 and T3, [BP+10] the
; samples. Every sample leaves the same wait through the same latch path;
; after T2 the edges between pass without a latch, then the same path takes
; T3.
%macro SAMPLE_EDGES 2
    push bp
    mov bp, sp
    push si
    push di
    mov dx, [bp + 4]
    mov ah, [bp + 6]
    mov si, [bp + 8]
    mov di, [bp + 10]
    lea bp, [di + 6]                ; the slot of T3
    test si, si
    jnz .edges_between
    inc bp                          ; none: DI never equals BP, T3 follows T2
.edges_between:
    mov word [wait_block_groups], EDGE_WAIT_BLOCK / %2
    READ_PIT_TO_BX
    jmp short .sample
    WAIT_BLOCK_ENDS .s, .lost
.sample:
    WAIT_BODY .s, %1, %2
    LATCH_TO_DI
    cmp di, bp                      ;   8/2
    jb .sample                      ;  16/2 taken: after T0 and T1 (and T2, none between)
    ja .done                        ;   8/2 not taken; taken after T3
.between:                           ; after T2: the edges between
    WAIT_BODY .b, %1, %2
    dec si                          ;   4/1
    jnz .between                    ;  16/2
    jmp .sample
    WAIT_BLOCK_ENDS .b, .lost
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

; Once a block of groups: the ticks since the PIT reading in BX come off the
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
