; RASTIMER.COM assembled once more, with NASM's map of its sections and
; symbols (RASTIMER.map in the working directory): the same top file, sources
; and include folders, so the same bytes, which the limit check compares.
[map all RASTIMER.map]
%include "runtime/dos86/com86.asm"
