// The program's entry, the same on every platform.
#pragma once

// argv[0] is the program's name; the arguments follow. Returns the exit
// status: 0 a run or a sweep is over, 1 the command line was refused, 2 a
// value could not be measured.
int rastimer_main(int argc, char** argv);
