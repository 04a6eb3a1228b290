// Register 0x00 (Horizontal Total) before and after the object phase: what
// a read of it is worth, the values the phase starts from when there is no
// read to believe, and the value written back at the end; and register 0x11,
// which locks registers 0x00-0x07 on a VGA.
//
// A 6845 answers a read of its write-only registers with 0x00 (Motorola,
// Hitachi and UMC parts alike), a bus that nothing drives gives 0xFF, and
// only the VGA reads back what was written. Index 0x11 is the VGA's and the
// EGA's vertical retrace end, but on a 6845 it is R17, the light pen's low
// byte, and on an EGA its read gives that light pen byte too.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/object_frequency.h"

// Character clocks a PC video card has. The slowest is a CGA's in 40
// columns (and in its graphics modes): 14.318 MHz / 16 = 0.895 MHz; 0.8 MHz
// leaves room below it for a slow crystal. The fastest SVGA modes of the
// PC's time (1600x1200 at 85 Hz: 229.5 MHz in 8-dot characters) count
// 28.7 MHz; 50 MHz leaves room above it.
constexpr uint32_t SLOWEST_CHARACTER_HZ = 800'000;
constexpr uint32_t FASTEST_CHARACTER_HZ = 50'000'000;

// Without a value to trust, the phase times the register's long end
// (0xF8 and 0xFF): lines as long as the register makes them, so that no
// blanking gap of the running line is cut off.
constexpr uint8_t HT_LONG_END = 0xFF;

// True when the controller's index port reads back the index written, as
// the VGA's does; the 6845's and the EGA's are write-only. Leaves the index
// at register 0x11.
bool controller_reads_back(uint16_t index_port);

// A read of register 0x00 is believed when it can be the running line's
// Horizontal Total: the line has value + 1 (6845) to value + 5 (VGA)
// characters, and every one of those counts, at the line rate measured,
// gives a character clock from SLOWEST_CHARACTER_HZ to FASTEST_CHARACTER_HZ.
// 0x00 is never a read; 0xFF is one only where the controller reads back.
bool horizontal_total_believed(uint8_t value, bool reads_back, double hz_line);

// Whether a table's register 0x00 is the running line's: its line of
// value + chars_over_value characters at the measured line rate gives the
// clock of crystal_hz / divisor, to within 1/512 (0.2 %: a crystal is off by
// a few hundred ppm at most, and the nearest other total is 0.9 % away).
bool table_value_fits(uint8_t value, uint8_t chars_over_value, uint32_t crystal_hz, uint8_t divisor,
                      double hz_line);

// Register 0x00 as the BIOS programmed it for the current mode, from its own
// table: the EGA BIOS's parameter table through the save pointer at
// 0040:00A8 when there is one, else the 6845 video parameter table of
// interrupt vector 1Dh. False when neither has the mode; else *value and
// whether it fits the measured line rate.
bool bios_horizontal_total(double hz_line, uint8_t* value, bool* fits);

// The little-endian word of memory at segment:offset.
uint16_t memory_word(uint16_t segment, uint16_t offset);

// Where the BIOS's own values for the current mode lie. The EGA BIOS's
// parameter table, through the save pointer at 0040:00A8: the mode's 64-byte
// entry (sequencer register 1 at 5, miscellaneous output at 9, CRTC
// registers 0x00-0x18 from 10). The 6845 video parameter table of interrupt
// vector 1Dh: the mode's set of 16 registers R0-R15. False where there is no
// such table or it has no entry for the mode.
bool ega_table_entry(uint16_t* segment, uint16_t* offset);
bool video_parms_set(uint16_t* segment, uint16_t* offset);

// Reads registers 0x11 and 0x00 and decides what the phase starts from:
// object->ht_found and ht (the read when believed; else the BIOS table's
// value when it fits, else HT_LONG_END), ht_read_back (the read was
// believed), ht_fallback, and register 0x11 as read, its bit 7 cleared
// where the controller reads back.
void read_crtc_registers(AdapterKind kind, double hz_line, ObjectFrequency* object);

// The value to write back into register 0x00. A believed read is written
// back as read. Otherwise the measurement tells what the mode had: the
// original line is hz_object / hz_line characters long, the ht.base line
// hz_object / rate_base, and the registers differ by as many characters.
// That value is used when it is a whole number within a quarter of a
// character, from 0 to 255; else ht_fallback.
uint8_t horizontal_total_to_restore(const ObjectFrequency& object, double hz_line);

void restore_horizontal_total(AdapterKind kind, uint8_t value);

// Writes register 0x11 back as it was read, after register 0x00, whose
// write it protects on a VGA. A register that was not written is left alone.
void restore_retrace_end(AdapterKind kind, const ObjectFrequency& object);
