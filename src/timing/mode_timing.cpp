#include "timing/mode_timing.h"

#include "hw/pc_hw.h"
#include "hw/video_ports.h"
#include "timing/horizontal_total.h"

namespace {

// The EGA's and VGA's registers as far as the timing needs them: 0x00-0x12
// and the mode control, 0x17.
constexpr uint8_t TIMING_REGISTERS = 0x18;
constexpr uint8_t EGA_ENTRY_CRTC = 10;
constexpr uint8_t EGA_ENTRY_SEQUENCER_1 = 5;
constexpr uint8_t EGA_ENTRY_MISC_OUTPUT = 9;

void copy_memory(uint16_t segment, uint16_t offset, uint8_t* to, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) to[i] = memory_byte(segment, static_cast<uint16_t>(offset + i));
}

}  // namespace

TimingSource controller_timing(AdapterKind kind, ModeTiming* timing) {
  uint8_t r[TIMING_REGISTERS];
  uint16_t index_port = crtc_index_port(kind);
  uint8_t crtc_index = port_in(index_port);
  if (controller_reads_back(index_port)) {
    // A VGA also has the sequencer, whose index reads back; some emulators'
    // 6845 cards read back their controller but have no sequencer there.
    uint8_t sequencer_index = port_in(SEQUENCER_INDEX);
    port_out(SEQUENCER_INDEX, SEQUENCER_CLOCKING_MODE);
    bool vga = port_in(SEQUENCER_INDEX) == SEQUENCER_CLOCKING_MODE;
    uint8_t sequencer_1 = 0;
    if (vga) {
      sequencer_1 = port_in(SEQUENCER_DATA);
      port_out(SEQUENCER_INDEX, sequencer_index);
      for (uint8_t i = 0; i < TIMING_REGISTERS; ++i) r[i] = crtc_read(index_port, i);
    }
    port_out(index_port, crtc_index);
    if (vga) {
      decode_ega_vga(r, sequencer_1, port_in(MISC_OUTPUT_READ), true, timing);
      return TimingSource::registers;
    }
  }
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (ega_table_entry(&segment, &offset)) {
    copy_memory(segment, static_cast<uint16_t>(offset + EGA_ENTRY_CRTC), r, TIMING_REGISTERS);
    decode_ega_vga(r, memory_byte(segment, static_cast<uint16_t>(offset + EGA_ENTRY_SEQUENCER_1)),
                   memory_byte(segment, static_cast<uint16_t>(offset + EGA_ENTRY_MISC_OUTPUT)), false, timing);
    return TimingSource::ega_table;
  }
  if (!video_parms_set(&segment, &offset)) return TimingSource::none;
  copy_memory(segment, offset, r, 10);
  decode_6845(r, kind == AdapterKind::monochrome, bda_byte(BDA_VIDEO_MODE), timing);
  return TimingSource::video_parms;
}
