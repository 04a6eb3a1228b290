// The whole timing of the running mode as the controller runs it: the
// characters of a line and the lines of a field, active, to the start of
// sync and to its end, with the dots per character and the sync polarities.
// A VGA reads back every register it needs; a 6845 card (MDA, Hercules,
// CGA) and an EGA cannot, and give the values their BIOS programmed for the
// mode, from its own table.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/timing_decode.h"

// Where the figures come from: a VGA's registers, the EGA BIOS's table,
// the 6845 video parameter table.
enum class TimingSource : uint8_t { none, registers, ega_table, video_parms };

// The running mode's timing: a VGA's registers (where the controller and
// the sequencer read back), else the EGA BIOS's parameter table, else the 6845 video parameter
// table. A VGA's CRT controller and sequencer index ports are left as found.
TimingSource controller_timing(AdapterKind kind, ModeTiming* timing);
