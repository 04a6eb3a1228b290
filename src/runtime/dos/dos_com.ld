/* A .COM program: one 64 KiB segment, loaded by DOS at offset 0x100 after the
   program segment prefix, and entered at its first byte. Code, constants and
   initialised data follow each other in the file; the zeroed data (.bss) is
   not in the file, and the entry clears it. The stack is the top of the
   segment, where DOS puts it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(dos_entry)

SECTIONS
{
  /* The program segment prefix that DOS builds below the image. */
  program_segment_prefix = 0;
  . = 0x100;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
  }
  __text_end = .;
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __file_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
  }
}

/* No static constructors: nothing would run them. */
ASSERT(SIZEOF(.init_array) == 0, ".COM image: static constructors are not supported")
/* Leave at least 16 KiB of the segment to the stack. */
ASSERT(__bss_end <= 0xC000, ".COM image: code and data leave too little stack")
