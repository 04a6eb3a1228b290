// The standard timings, each from its documented facts: the crystal, how the
// card divides it, the dots a character clock, and the totals the CRT
// controller counts (registers as the BIOS or the card's manual sets them,
// with each controller's offset: 6845 R0 + 1, EGA R0 + 2, VGA R0 + 5; EGA and
// VGA lines are the vertical total + 2). The published rates are the ones the
// same sources state, kept to their digits so that a test can check the facts
// against them.
//
// Timings that are the same in every figure share one entry, named for all
// who use them (an EGA on a 200-line display repeats the CGA's timing; the
// VGA's 480-line modes are the VESA monitor timing 640x480 at 60 Hz). The VGA
// text clock (28.322 MHz / 9) and its graphics clock (25.175 MHz / 8) lie
// 4.4 ppm apart, closer than a measurement tells them: their entries keep
// the BIOS modes that set them, so that a sweep's mode number can decide.
#include "catalogue.h"

const std::vector<StandardTiming>& standard_timings() {
  static const std::vector<StandardTiming> table = {
      {"MDA text", "IBM MDA mode 7; EGA mode 7 on a monochrome display; Hercules clones on 16.257 MHz",
       "IBM Monochrome Display and Printer Adapter: 16.257 MHz crystal, 9-dot characters; "
       "6845 R0=61h (98 characters), R4=19h, R9=0Dh, R5=06h (26 x 14 + 6 = 370 lines); "
       "the IBM Monochrome Display's 18.432 kHz and 50 Hz",
       16257000.0, 1, 9, 98, 370, false, {0x07}, "18.432", "49.82"},
      {"Hercules text", "Hercules Graphics Card, text (BIOS mode 7)",
       "Hercules Graphics Card: 16.000 MHz crystal, 9-dot characters; R0=61h (98), R4=19h, "
       "R9=0Dh, R5=06h (370 lines)",
       16000000.0, 1, 9, 98, 370, false, {0x07}, "18.141", "49.03"},
      {"Hercules graphics", "Hercules Graphics Card, 720x348 graphics (set by software, no BIOS mode)",
       "Hercules Graphics Card: 16.000 MHz, 16 dots a character clock; R0=35h (54), R4=5Bh, "
       "R9=03h, R5=02h (92 x 4 + 2 = 370 lines)",
       16000000.0, 1, 16, 54, 370, false, {}, "18.519", "50.05"},
      {"CGA 80-col",
       "IBM CGA modes 2 and 3; EGA on a 200-line display modes 2, 3, 6 and 0Eh; PCjr and "
       "Tandy 1000 80-column modes",
       "IBM Color/Graphics Adapter: 14.31818 MHz from the bus, 8-dot characters; R0=71h (114), "
       "R4=1Fh, R9=07h, R5=06h (32 x 8 + 6 = 262 lines); EGA 200-line modes: R0=70h (+2 = 114), "
       "vertical total 104h (+2 = 262)",
       14318180.0, 1, 8, 114, 262, false, {0x02, 0x03, 0x06, 0x0E}, "15.700", "59.92"},
      {"CGA 40-col/graphics",
       "IBM CGA modes 0, 1, 4, 5 and 6 (6 at 16 dots a character clock); EGA on a 200-line "
       "display modes 0, 1, 4, 5 and 0Dh; PCjr and Tandy 40-column and 320-dot modes",
       "IBM Color/Graphics Adapter: 14.31818 MHz halved, 8-dot characters; R0=38h (57); "
       "graphics R4=7Fh, R9=01h, R5=06h (128 x 2 + 6 = 262 lines)",
       14318180.0, 2, 8, 57, 262, false, {0x00, 0x01, 0x04, 0x05, 0x06, 0x0D}, "15.700", "59.92"},
      {"EGA 350-line", "IBM EGA on an Enhanced Color Display: modes 2*, 3* and 10h",
       "IBM Enhanced Graphics Adapter: 16.257 MHz (misc output clock select 1), 8-dot "
       "characters; R0=5Bh (+2 = 93), vertical total 16Ch (+2 = 366 lines)",
       16257000.0, 1, 8, 93, 366, false, {0x02, 0x03, 0x10}, "21.851", "59.70"},
      {"EGA 350-line 40-col", "IBM EGA on an Enhanced Color Display: modes 0* and 1*",
       "IBM Enhanced Graphics Adapter: 16.257 MHz halved, 8-dot characters; R0=2Dh (+2 = 47), "
       "vertical total 16Ch (+2 = 366 lines)",
       16257000.0, 2, 8, 47, 366, false, {0x00, 0x01}, "", ""},
      {"VGA text", "IBM VGA 720-dot text: modes 2+, 3+ and 7+",
       "IBM Video Graphics Array: 28.322 MHz, 9-dot characters; R0=5Fh (+5 = 100), vertical "
       "total 1BFh (+2 = 449 lines)",
       28322000.0, 1, 9, 100, 449, false, {0x02, 0x03, 0x07}, "31.469", "70.09"},
      {"VGA 40-col text", "IBM VGA 360-dot text: modes 0+ and 1+",
       "IBM Video Graphics Array: 28.322 MHz halved (sequencer register 1 bit 3), 9-dot "
       "characters; R0=2Dh (+5 = 50), vertical total 1BFh (+2 = 449 lines)",
       28322000.0, 2, 9, 50, 449, false, {0x00, 0x01}, "", ""},
      {"VGA/MCGA 400-line",
       "IBM VGA modes 6, 0Eh, 0Fh and 10h (350 and 400 lines) and 13h; MCGA text modes 2 and 3, "
       "modes 6 and 13h",
       "IBM VGA and MCGA: 25.175 MHz, 8-dot characters; R0=5Fh (+5 = 100), vertical total 1BFh "
       "(+2 = 449 lines); the 350-line modes differ only in sync polarity",
       25175000.0, 1, 8, 100, 449, false, {0x02, 0x03, 0x06, 0x0E, 0x0F, 0x10, 0x13}, "31.469",
       "70.09"},
      {"VGA/MCGA 400-line 40-col", "IBM VGA modes 4, 5 and 0Dh; MCGA modes 0, 1, 4 and 5",
       "IBM VGA and MCGA: 25.175 MHz halved, 8-dot characters; R0=2Dh (+5 = 50), vertical total "
       "1BFh (+2 = 449 lines)",
       25175000.0, 2, 8, 50, 449, false, {0x00, 0x01, 0x04, 0x05, 0x0D}, "", ""},
      {"VGA 480 (DMT 640x480@60)", "IBM VGA modes 11h and 12h; MCGA mode 11h; VESA DMT 640x480 at 60 Hz",
       "IBM VGA: 25.175 MHz, R0=5Fh (+5 = 100), vertical total 20Bh (+2 = 525 lines); VESA "
       "DMT: 25.175 MHz, 800 x 525",
       25175000.0, 1, 8, 100, 525, false, {0x11, 0x12}, "31.469", "59.94"},
      {"DMT 640x480@72", "SVGA modes at 640x480, 72 Hz",
       "VESA Display Monitor Timing: 31.500 MHz, 832 x 520", 31500000.0, 1, 8, 104, 520, false, {},
       "37.861", "72.809"},
      {"DMT 640x480@75", "SVGA modes at 640x480, 75 Hz",
       "VESA Display Monitor Timing: 31.500 MHz, 840 x 500", 31500000.0, 1, 8, 105, 500, false, {},
       "37.500", "75.000"},
      {"DMT 800x600@56", "SVGA modes at 800x600, 56 Hz",
       "VESA Display Monitor Timing: 36.000 MHz, 1024 x 625", 36000000.0, 1, 8, 128, 625, false,
       {}, "35.156", "56.250"},
      {"DMT 800x600@60", "SVGA modes at 800x600, 60 Hz",
       "VESA Display Monitor Timing: 40.000 MHz, 1056 x 628", 40000000.0, 1, 8, 132, 628, false,
       {}, "37.879", "60.317"},
      {"DMT 800x600@72", "SVGA modes at 800x600, 72 Hz",
       "VESA Display Monitor Timing: 50.000 MHz, 1040 x 666", 50000000.0, 1, 8, 130, 666, false,
       {}, "48.077", "72.188"},
      {"DMT 800x600@75", "SVGA modes at 800x600, 75 Hz",
       "VESA Display Monitor Timing: 49.500 MHz, 1056 x 625", 49500000.0, 1, 8, 132, 625, false,
       {}, "46.875", "75.000"},
      {"DMT 1024x768@43i", "SVGA and 8514/A modes at 1024x768, 43 Hz interlaced",
       "VESA Display Monitor Timing: 44.900 MHz, 1264 x 817 interlaced (two fields of 408.5 "
       "lines: 86.96 Hz fields, 43.48 Hz frames)",
       44900000.0, 1, 8, 158, 817, true, {}, "35.522", "86.96"},
      {"DMT 1024x768@60", "SVGA modes at 1024x768, 60 Hz",
       "VESA Display Monitor Timing: 65.000 MHz, 1344 x 806", 65000000.0, 1, 8, 168, 806, false,
       {}, "48.363", "60.004"},
      {"DMT 1024x768@70", "SVGA modes at 1024x768, 70 Hz",
       "VESA Display Monitor Timing: 75.000 MHz, 1328 x 806", 75000000.0, 1, 8, 166, 806, false,
       {}, "56.476", "70.069"},
      {"DMT 1024x768@75", "SVGA modes at 1024x768, 75 Hz",
       "VESA Display Monitor Timing: 78.750 MHz, 1312 x 800", 78750000.0, 1, 8, 164, 800, false,
       {}, "60.023", "75.029"},
  };
  return table;
}
