// The span timer's edge waits and samples in C++ on top of pc_hw.h.
#pragma once

#include "timing/edge_samples_cpp.h"
