#include "dosbox_boot.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "floppy_disk.h"
#include "kit/text.h"

namespace {

std::string configuration(const std::string& machine, const std::string& dir) {
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=" + machine + "\n"
         "[cpu]\ncore=auto\ncycles=max\n"
         "[mixer]\nnosound=true\n"
         "[midi]\nmpu401=none\nmididevice=none\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[serial]\nserial1=dummy\nserial2=disabled\n"
         "[autoexec]\nmount c " + dir + "\nc:\nboot RASTIMER.IMG\n";
}

}  // namespace

DosboxBoot boot_in_dosbox(const std::string& dir, const std::string& machine, int timeout_seconds) {
  DosboxBoot boot;
  const std::string image = dir + "/RASTIMER.IMG";
  std::ofstream(dir + "/dosbox.conf") << configuration(machine, dir);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // Its own process group, so that the end takes DOSBox and all it
    // started; its own HOME, so that no user configuration is read.
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("HOME", dir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FILE* log = freopen("dosbox.log", "w", stdout);
    if (log == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(127);
    execlp("dosbox", "dosbox", "-conf", "dosbox.conf", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return boot;
  const auto deadline = start + std::chrono::seconds(timeout_seconds);
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    if (results_length(read_bytes(image)) > 0) {
      boot.ended = true;
      // The small DOS reads the directory back right after the write.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  boot.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!exited) {
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
  }
  boot.log = kit::read_file(dir + "/dosbox.log");
  return boot;
}
