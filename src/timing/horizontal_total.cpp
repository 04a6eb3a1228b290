#include "timing/horizontal_total.h"

#include "hw/pc_hw.h"
#include "hw/video_ports.h"
#include "runtime/extended.h"
#include "timing/crtc_guard.h"
#include "timing/pixel_geometry.h"

namespace {

// A register value found from the rates must lie from VALUE_LOW to
// VALUE_HIGH and within a QUARTER of a whole number; all four are exact.
constexpr Extended VALUE_LOW = {uint64_t{1} << 63, EXT_EXPONENT_BIAS - 2, true};        // -0.25
constexpr Extended VALUE_HIGH = {0xFF40000000000000ull, EXT_EXPONENT_BIAS + 7, false};  // 255.25
constexpr Extended QUARTER = {uint64_t{1} << 63, EXT_EXPONENT_BIAS - 2, false};         // 0.25
constexpr Extended FIT = {uint64_t{1} << 63, EXT_EXPONENT_BIAS - 9, false};             // 1/512

// Crystals of the cards whose BIOS tables are read.
constexpr uint32_t CGA_CRYSTAL_HZ = 14'318'180;
constexpr uint32_t MDA_CRYSTAL_HZ = 16'257'000;       // also the EGA's high clock
constexpr uint32_t HERCULES_CRYSTAL_HZ = 16'000'000;

constexpr uint16_t VECTOR_1D_OFFSET = 0x1D * 4;  // at segment 0: offset, then segment

// The 6845 video parameter table: four sets of 16 registers, 40x25 (modes
// 0 and 1), 80x25 (2 and 3), graphics (4 to 6) and monochrome (7).
constexpr uint16_t VIDEO_PARMS_SET_SIZE = 16;

// The EGA BIOS: the data area's rows, character height, memory size and
// save pointer; its parameter table, 64 bytes a mode: sequencer register 1
// at 5, miscellaneous output at 9, CRTC register 0x00 at 10.
constexpr uint16_t BDA_CHAR_HEIGHT = 0x85;
constexpr uint16_t BDA_EGA_INFO = 0x87;
constexpr uint8_t EGA_INFO_MEMORY = 0x60;  // bits 5-6: 0 for 64 KiB
constexpr uint16_t BDA_SAVE_POINTER = 0xA8;
constexpr uint16_t EGA_ENTRY_SIZE = 64;
constexpr uint16_t EGA_ENTRY_SEQUENCER_1 = 5;
constexpr uint16_t EGA_ENTRY_MISC_OUTPUT = 9;
constexpr uint16_t EGA_ENTRY_HORIZONTAL_TOTAL = 10;
constexpr uint8_t MISC_CLOCK_SELECT = 0x0C;
constexpr uint8_t MISC_CLOCK_14_318 = 0x00;
constexpr uint8_t MISC_CLOCK_16_257 = 0x04;
// Modes 0-3 on a 350-line display use the entries 0*-3* from 13h on; modes
// 0Fh and 10h with more than 64 KiB the entries 11h and 12h.
constexpr uint8_t EGA_ENTRY_350_LINE_TEXT = 0x13;
constexpr uint8_t CGA_CHAR_HEIGHT = 8;

// The EGA's entry for a mode, or false for a mode it has none for.
bool ega_entry(uint8_t mode, uint8_t* entry) {
  if (mode <= 0x03) {
    *entry = bda_byte(BDA_CHAR_HEIGHT) > CGA_CHAR_HEIGHT ? static_cast<uint8_t>(EGA_ENTRY_350_LINE_TEXT + mode) : mode;
    return true;
  }
  if (mode <= 0x0E) {
    *entry = mode;
    return true;
  }
  if (mode <= 0x10) {
    *entry = (bda_byte(BDA_EGA_INFO) & EGA_INFO_MEMORY) != 0 ? static_cast<uint8_t>(mode + 2) : mode;
    return true;
  }
  return false;
}

}  // namespace

bool ega_table_entry(uint16_t* segment, uint16_t* offset) {
  uint16_t save_offset = bda_word(BDA_SAVE_POINTER);
  uint16_t save_segment = bda_word(BDA_SAVE_POINTER + 2);
  if (save_segment == 0 && save_offset == 0) return false;
  uint16_t table_offset = memory_word(save_segment, save_offset);
  *segment = memory_word(save_segment, static_cast<uint16_t>(save_offset + 2));
  uint8_t entry = 0;
  if ((*segment == 0 && table_offset == 0) || !ega_entry(bda_byte(BDA_VIDEO_MODE) & 0x7F, &entry)) return false;
  *offset = static_cast<uint16_t>(table_offset + entry * EGA_ENTRY_SIZE);
  return true;
}

bool video_parms_set(uint16_t* segment, uint16_t* offset) {
  uint16_t table_offset = memory_word(0, VECTOR_1D_OFFSET);
  *segment = memory_word(0, VECTOR_1D_OFFSET + 2);
  uint8_t mode = bda_byte(BDA_VIDEO_MODE) & 0x7F;
  if ((*segment == 0 && table_offset == 0) || mode > 0x07) return false;
  uint8_t set = mode <= 0x01 ? 0 : mode <= 0x03 ? 1 : mode <= 0x06 ? 2 : 3;
  *offset = static_cast<uint16_t>(table_offset + set * VIDEO_PARMS_SET_SIZE);
  return true;
}

namespace {

// The EGA counts R0 + 2 characters a line; the clock is the crystal that
// bits 2-3 of the miscellaneous output choose (00 14.318 MHz, 01 16.257 MHz,
// else a card's own), halved by bit 3 of sequencer register 1, in characters
// of 8 dots (its bit 0 set) or 9.
void ega_table(uint16_t table_segment, uint16_t at, double hz_line, uint8_t* value, bool* fits) {
  uint8_t sequencer_1 = memory_byte(table_segment, static_cast<uint16_t>(at + EGA_ENTRY_SEQUENCER_1));
  uint8_t misc_output = memory_byte(table_segment, static_cast<uint16_t>(at + EGA_ENTRY_MISC_OUTPUT));
  *value = memory_byte(table_segment, static_cast<uint16_t>(at + EGA_ENTRY_HORIZONTAL_TOTAL));
  uint8_t divisor = static_cast<uint8_t>(((sequencer_1 & 0x08) != 0 ? 2 : 1) * ((sequencer_1 & 0x01) != 0 ? 8 : 9));
  uint8_t clock_select = misc_output & MISC_CLOCK_SELECT;
  *fits = (clock_select == MISC_CLOCK_14_318 && table_value_fits(*value, 2, CGA_CRYSTAL_HZ, divisor, hz_line)) ||
          (clock_select == MISC_CLOCK_16_257 && table_value_fits(*value, 2, MDA_CRYSTAL_HZ, divisor, hz_line));
}

// A 6845 counts R0 + 1 characters a line. The CGA counts 8-dot characters
// at 14.318 MHz in 80 columns and at half that in 40 columns and in its
// graphics modes; the MDA 9-dot characters at 16.257 MHz, a Hercules card
// in text mode at 16.000 MHz.
void video_parameter_table(uint16_t segment, uint16_t at, double hz_line, uint8_t* value, bool* fits) {
  *value = memory_byte(segment, at);
  uint8_t mode = bda_byte(BDA_VIDEO_MODE) & 0x7F;
  if (mode == 0x07) {
    *fits = table_value_fits(*value, 1, MDA_CRYSTAL_HZ, 9, hz_line) ||
            table_value_fits(*value, 1, HERCULES_CRYSTAL_HZ, 9, hz_line);
  } else {
    *fits = table_value_fits(*value, 1, CGA_CRYSTAL_HZ, mode == 0x02 || mode == 0x03 ? 8 : 16, hz_line);
  }
}

}  // namespace

uint16_t memory_word(uint16_t segment, uint16_t offset) {
  uint8_t low = memory_byte(segment, offset);
  uint8_t high = memory_byte(segment, static_cast<uint16_t>(offset + 1));
  return static_cast<uint16_t>(high << 8 | low);
}

bool controller_reads_back(uint16_t index_port) {
  port_out(index_port, CRTC_VERTICAL_RETRACE_END);
  return port_in(index_port) == CRTC_VERTICAL_RETRACE_END;
}

bool horizontal_total_believed(uint8_t value, bool reads_back, double hz_line) {
  if (value == 0x00 || (value == 0xFF && !reads_back)) return false;
  Extended line = ext_from_double(hz_line);
  Extended fewest = ext_mul(ext_from_u16(static_cast<uint16_t>(value + 1)), line);
  Extended most = ext_mul(ext_from_u16(static_cast<uint16_t>(value + 5)), line);
  return ext_less_equal(ext_from_u32(SLOWEST_CHARACTER_HZ), fewest) &&
         ext_less_equal(most, ext_from_u32(FASTEST_CHARACTER_HZ));
}

bool table_value_fits(uint8_t value, uint8_t chars_over_value, uint32_t crystal_hz, uint8_t divisor,
                      double hz_line) {
  Extended clock = ext_div(ext_from_u32(crystal_hz), ext_from_u16(divisor));
  Extended chars = ext_from_u16(static_cast<uint16_t>(value + chars_over_value));
  Extended off = ext_abs(ext_sub(ext_mul(chars, ext_from_double(hz_line)), clock));
  return ext_less_equal(off, ext_mul(clock, FIT));
}

bool bios_horizontal_total(double hz_line, uint8_t* value, bool* fits) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (ega_table_entry(&segment, &offset)) {
    ega_table(segment, offset, hz_line, value, fits);
    return true;
  }
  if (bda_word(BDA_SAVE_POINTER) != 0 || bda_word(BDA_SAVE_POINTER + 2) != 0) return false;
  if (!video_parms_set(&segment, &offset)) return false;
  video_parameter_table(segment, offset, hz_line, value, fits);
  return true;
}

void read_crtc_registers(AdapterKind kind, double hz_line, ObjectFrequency* object) {
  uint16_t index_port = crtc_index_port(kind);
  bool reads_back = controller_reads_back(index_port);
  // A VGA protects registers 0x00-0x07 while bit 7 of register 0x11 is set.
  // Elsewhere the index is the light pen's R17 or the EGA's write-only
  // vertical retrace end, which a write would change: it is left alone, as
  // is a VGA's that reads 0xFF.
  object->retrace_end = crtc_read(index_port, CRTC_VERTICAL_RETRACE_END);
  object->retrace_end_read_back = reads_back && object->retrace_end != 0xFF;

  uint8_t found = crtc_read(index_port, CRTC_HORIZONTAL_TOTAL);
  object->ht_read_back = horizontal_total_believed(found, reads_back, hz_line);
  uint8_t table = 0;
  bool fits = false;
  bool has_table = !object->ht_read_back && !reads_back && bios_horizontal_total(hz_line, &table, &fits);
  if (object->ht_read_back) {
    object->ht_found = found;
    object->ht_fallback = found;
  } else if (has_table && fits) {
    object->ht_found = table;
    object->ht_fallback = table;
  } else {
    // What a mode set would write, where the BIOS's table has the mode.
    object->ht_found = HT_LONG_END;
    object->ht_fallback = has_table ? table : horizontal_total_fallback(kind);
  }
  object->ht = horizontal_totals(object->ht_found);

  // Before the first write: Ctrl+C or Ctrl+Break puts both back from here on.
  crtc_guard = {index_port, object->ht_fallback,
                static_cast<uint8_t>(object->retrace_end_read_back ? object->retrace_end : 0xFF)};
  if (object->retrace_end_read_back) {
    crtc_write(index_port, CRTC_VERTICAL_RETRACE_END, static_cast<uint8_t>(object->retrace_end & ~CRTC_PROTECT_0_TO_7));
  }
}

uint8_t horizontal_total_to_restore(const ObjectFrequency& object, double hz_line) {
  if (object.ht_read_back) return object.ht_found;
  if (!object.has_estimate) return object.ht_fallback;
  Extended hz_object = ext_from_double(object.clock.hz);
  Extended chars_found = ext_div(hz_object, ext_from_double(hz_line));
  Extended chars_base = ext_div(hz_object, ext_from_double(object.rate_base));
  Extended value = ext_add(ext_from_u16(object.ht.base), ext_sub(chars_found, chars_base));
  if (!(ext_less(VALUE_LOW, value) && ext_less(value, VALUE_HIGH))) return object.ht_fallback;
  // From -0.25 to 255.25, value + 0.5 truncates to 0 ... 255.
  uint8_t whole = static_cast<uint8_t>(rounded16(value));
  if (!ext_less(ext_abs(ext_sub(value, ext_from_u16(whole))), QUARTER)) return object.ht_fallback;
  return whole;
}

void restore_horizontal_total(AdapterKind kind, uint8_t value) {
  crtc_write(crtc_index_port(kind), CRTC_HORIZONTAL_TOTAL, value);
}

void restore_retrace_end(AdapterKind kind, const ObjectFrequency& object) {
  if (!object.retrace_end_read_back) return;
  crtc_write(crtc_index_port(kind), CRTC_VERTICAL_RETRACE_END, object.retrace_end);
}
