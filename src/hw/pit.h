// The 8253/8254 programmable interval timer, channel 0.
#pragma once

#include <stdint.h>

// Ports.
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_COMMAND = 0x43;

// Commands: channel 0, low byte then high byte, mode 2 (rate generator),
// binary counting; and the counter latch of channel 0.
constexpr uint8_t PIT_CH0_LOHI_MODE2 = 0x34;
constexpr uint8_t PIT_CH0_LATCH = 0x00;
