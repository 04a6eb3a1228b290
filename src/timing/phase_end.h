// How a measuring phase ended, and the value it hands on.
#pragma once

#include <stdint.h>

enum class PhaseEnd : uint8_t {
  measured,     // the value is a measurement
  signal_lost,  // a status bit stopped changing: the run cannot go on
  no_value,     // the signal gave nothing that can be called a measurement
};

struct Measured {
  double hz;
  PhaseEnd end;
  double ppm;  // its uncertainty, 1 sigma, in parts per million
};
