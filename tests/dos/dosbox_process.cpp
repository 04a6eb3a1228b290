#include "dosbox_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

pid_t start_dosbox(const std::string& dosbox, const std::string& dir) {
  const pid_t child = fork();
  if (child != 0) return child;
  setpgid(0, 0);
  if (chdir(dir.c_str()) != 0) _exit(127);
  setenv("HOME", dir.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FILE* log = freopen("dosbox.log", "w", stdout);
  if (log == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(127);
  execlp(dosbox.c_str(), "dosbox", "-conf", "dosbox.conf", static_cast<char*>(nullptr));
  _exit(127);
}

void end_dosbox(pid_t child) {
  int status = 0;
  kill(-child, SIGKILL);
  waitpid(child, &status, 0);
}
