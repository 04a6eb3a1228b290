#include "qemu_boot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "kit/text.h"

namespace fs = std::filesystem;

namespace {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr const char* PROMPT = "(qemu) ";
constexpr const char* END_OF_RUN = "press a key to reboot";

std::string qemu_program() {
  for (const char* name : {"qemu-system-i386", "qemu-system-x86_64"}) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return name;
  }
  return "qemu-system-i386";
}

// The monitor's answer to `command`: what it writes up to its next prompt.
std::string monitor(int fd, const std::string& command) {
  if (!command.empty()) {
    const std::string line = command + "\n";
    if (write(fd, line.data(), line.size()) < 0) return "";
  }
  std::string answer;
  char buffer[4096];
  while (answer.size() < std::strlen(PROMPT) ||
         answer.compare(answer.size() - std::strlen(PROMPT), std::string::npos, PROMPT) != 0) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

int connect_monitor(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  monitor(fd, "");  // the greeting
  return fd;
}

// The rows of the text buffer from the monitor's dump of its words: each
// line "ADDRESS: 0xAACC 0xAACC ...", the character in each low byte.
std::vector<std::string> screen_of(const std::string& dump) {
  std::string cells;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || line.compare(0, 10, "0000000000") != 0) continue;
    std::istringstream words(line.substr(colon + 2));
    for (std::string word; words >> word;) {
      const unsigned cell = static_cast<unsigned>(std::stoul(word, nullptr, 16));
      const char c = static_cast<char>(cell & 0xFF);
      cells += (c >= 0x20 && c < 0x7F) ? c : ' ';
    }
  }
  std::vector<std::string> rows;
  for (int row = 0; row < SCREEN_ROWS && (row + 1) * SCREEN_COLUMNS <= static_cast<int>(cells.size());
       ++row) {
    std::string text = cells.substr(static_cast<std::size_t>(row * SCREEN_COLUMNS), SCREEN_COLUMNS);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

}  // namespace

std::string screen_row(const BootOutput& output, const std::string& prefix) {
  for (const std::string& row : output.screen) {
    if (row.rfind(prefix, 0) == 0) return row;
  }
  return "";
}

BootOutput boot_in_qemu(const QemuBoot& boot, const std::string& dir) {
  BootOutput output;
  fs::create_directories(dir);
  const std::string com1 = dir + "/com1";
  const std::string socket_path = dir + "/monitor";
  fs::remove(com1);
  fs::remove(socket_path);
  output.trace_path = boot.trace ? dir + "/in_asm" : "";

  std::vector<std::string> args = {
      qemu_program(), "-machine", "pc", "-accel", "tcg", "-m", "16",
      // One instruction = 32 ns of virtual time, as fast as the host runs:
      // exact and repeatable, as in the other QEMU checks.
      "-icount", "shift=5,sleep=off", "-rtc", "clock=vm", "-vga", "std,retrace=precise",
      "-display", "none", "-no-reboot", "-net", "none", "-parallel", "none", "-boot", "order=a",
      "-drive", "file=" + boot.image + ",if=floppy,index=0,format=raw" +
                    (boot.write_protected ? ",readonly=on" : ""),
      "-serial", "file:" + com1, "-monitor", "unix:" + socket_path + ",server=on,wait=off"};
  if (boot.trace) {
    args.insert(args.end(), {"-d", "in_asm", "-D", output.trace_path});
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int log = open((dir + "/qemu").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log < 0 || dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0) _exit(127);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) return output;

  const auto deadline = start + std::chrono::seconds(boot.timeout_seconds);
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int fd = -1;
  int status = 0;
  bool exited = false;
  for (int poll = 0; std::chrono::steady_clock::now() < deadline; ++poll) {
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    std::error_code error;
    if (output.first_result_seconds < 0 && fs::file_size(com1, error) > 0 && !error) {
      output.first_result_seconds = elapsed();
    }
    if (fd < 0) fd = connect_monitor(socket_path);
    if (fd >= 0 && poll % 4 == 0) {
      output.screen = screen_of(monitor(fd, "xp /2000hx 0xb8000"));
      if (!screen_row(output, END_OF_RUN).empty()) {
        output.ended = true;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  if (!exited && fd >= 0) {
    monitor(fd, "quit");
    for (int wait = 0; wait < 40 && !exited; ++wait) {
      exited = waitpid(child, &status, WNOHANG) == child;
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  if (!exited) {
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (fd >= 0) close(fd);
  output.seconds = elapsed();
  output.com1 = kit::read_file(com1);
  return output;
}
