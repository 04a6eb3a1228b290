// The 8086 build defines none of the hardware operations inline: each is a
// call into the hand-written body, src/hw/dos86/pc_hw.asm.
#pragma once
