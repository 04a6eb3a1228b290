#include "driver/rastimer_main.h"

#include "driver/command_line.h"
#include "runtime/console.h"

int rastimer_main(int argc, char** argv) {
  console_open();
  int status = run_command_line(argc - 1, argv + 1);
  console_flush();
  return status;
}
