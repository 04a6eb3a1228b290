#include "dosbox_boot.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "dosbox_process.h"
#include "floppy_disk.h"
#include "kit/text.h"

namespace {

// A socket on a free port of 127.0.0.1 that takes one connection and keeps
// what comes through it, until told to stop.
struct SerialLine {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::string bytes;
  std::thread reader;

  SerialLine() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port = ntohs(address.sin_port);
    reader = std::thread([this] { collect(); });
  }

  void collect() {
    int line = -1;
    while (!stop) {
      pollfd wait{line < 0 ? listener : line, POLLIN, 0};
      if (poll(&wait, 1, 200) <= 0) continue;
      if (line < 0) {
        line = accept(listener, nullptr, nullptr);
        continue;
      }
      char buffer[512];
      const ssize_t got = recv(line, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (line >= 0) close(line);
  }

  ~SerialLine() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (listener >= 0) close(listener);
  }
};

std::string configuration(const std::string& machine, const std::string& dir, int serial_port) {
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=" + machine + "\n"
         "[cpu]\ncore=auto\ncycles=max\n"
         "[mixer]\nnosound=true\n"
         "[midi]\nmpu401=none\nmididevice=none\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         // transparent: the data bytes alone, no modem line changes
         "[serial]\nserial1=nullmodem server:127.0.0.1 port:" + std::to_string(serial_port) +
         " transparent:1\nserial2=disabled\n"
         "[autoexec]\nmount c " + dir + "\nc:\nboot RASTIMER.IMG\n";
}

}  // namespace

DosboxBoot boot_in_dosbox(const std::string& dir, const std::string& machine, int timeout_seconds) {
  DosboxBoot boot;
  const std::string image = dir + "/RASTIMER.IMG";
  SerialLine com1;
  std::ofstream(dir + "/dosbox.conf") << configuration(machine, dir, com1.port);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = start_dosbox("dosbox", dir);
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
  if (!exited) end_dosbox(child);
  boot.log = kit::read_file(dir + "/dosbox.log");
  com1.stop = true;
  if (com1.reader.joinable()) com1.reader.join();
  boot.com1 = com1.bytes;
  return boot;
}
