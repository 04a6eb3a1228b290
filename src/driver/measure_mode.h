// One measurement run of the current video mode.
#pragma once

// Decides the adapter kind from the BIOS data area, programs PIT channel 0,
// and runs the phases. Returns false when a value could not be measured; a
// BIOS data word that names neither CRT controller port ends the run at once
// and counts as a finished run.
bool measure_mode(bool auto_stop);

// Takes every waiting keystroke and drops it.
void flush_keys();
