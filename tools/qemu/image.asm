; The boot disk for running one .COM program on a PC with a real BIOS:
;
;   sector 0          boot sector: loads the rest with int 13h extended reads
;   sectors 1..       resident part: a tiny DOS (int 20h, int 21h), hooks that
;                     end the run on a CPU fault, the keystroke script on the
;                     BIOS timer tick, and the run loop; its parameters
;                     (command tail, standard output kind, keys, video mode,
;                     number of runs) come from PARAMS_FILE
;   following sectors the .COM program (COM_FILE), loaded to a holding area
;                     and copied to offset 0x100 of its segment for every run
;
; Assemble with: nasm -f bin -DCOM_FILE='"prog.com"' -DPARAMS_FILE='"params.inc"'
;                     -i tools/qemu/ tools/qemu/image.asm -o disk.img

bits 16
cpu 386

%include "layout.inc"

section boot start=0 vstart=0x7C00
%include "boot_sector.asm"

section resident follows=boot vstart=0
resident_start:
%include "loader_main.asm"
%include "tiny_dos.asm"
%include "key_script.asm"
%include "log.asm"
%include PARAMS_FILE
resident_end:
    times (512 - ($ - $$) % 512) % 512 db 0

section program follows=resident vstart=0
program_start:
    incbin COM_FILE
program_end:
    times (512 - ($ - $$) % 512) % 512 db 0

RESIDENT_SECTORS equ (resident_end - resident_start + 511) / 512
PROGRAM_BYTES    equ program_end - program_start
PROGRAM_SECTORS  equ (PROGRAM_BYTES + 511) / 512
