// The 8086 build's edge waits and samples are written by hand in assembly,
// in src/hw/dos86/edge_samples.asm: nothing is defined here.
#pragma once
