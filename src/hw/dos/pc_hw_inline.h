// The DOS body of the port and interrupt-flag operations, inline, so that a
// status poll compiles to a single IN AL,DX and the latch command to a single
// OUT: the time resolution of every sample is one pass of the poll loop.
//
// The asm statements are volatile, so every call is a real access in program
// order. OUT, CLI and STI also order the surrounding memory accesses.
#pragma once

#include <stdint.h>

inline uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

inline void interrupts_off() { asm volatile("cli" : : : "memory"); }

inline void interrupts_on() { asm volatile("sti" : : : "memory"); }
