// The 8253/8254 programmable interval timer, channel 0.
#pragma once

#include <stdint.h>

// Ports.
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_COMMAND = 0x43;

// The fields of a command byte: bits 7-6 the channel, bits 5-4 how the
// count is accessed (00 latches it), bits 3-1 the mode, bit 0 BCD counting.
constexpr uint8_t PIT_SELECT_CHANNEL0 = 0x00;
constexpr uint8_t PIT_ACCESS_LATCH = 0x00;
constexpr uint8_t PIT_ACCESS_LOW_THEN_HIGH = 0x30;
constexpr uint8_t PIT_MODE2_RATE_GENERATOR = 0x04;
constexpr uint8_t PIT_BINARY = 0x00;

// Commands: channel 0, low byte then high byte, mode 2 (rate generator),
// binary counting; and the counter latch of channel 0.
constexpr uint8_t PIT_CH0_LOHI_MODE2 =
    PIT_SELECT_CHANNEL0 | PIT_ACCESS_LOW_THEN_HIGH | PIT_MODE2_RATE_GENERATOR | PIT_BINARY;
constexpr uint8_t PIT_CH0_LATCH = PIT_SELECT_CHANNEL0 | PIT_ACCESS_LATCH;
