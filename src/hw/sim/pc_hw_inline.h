// The simulated PC defines every hardware operation out of line, in
// pc_hw_sim.cpp; nothing is inlined here.
#pragma once
