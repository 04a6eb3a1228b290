#include "dosbox_session.h"
#include "dosbox_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/text.h"

namespace fs = std::filesystem;

namespace {

std::string without_cr_before_lf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The highest ERRORLEVEL recorded exactly; others read as unknown.
constexpr int STATUS_RECORDED_MAX = 9;
constexpr int STATUS_CANNOT_RUN = 255;

std::string autoexec(const fs::path& drive_c, const std::vector<DosCommand>& commands) {
  std::ostringstream lines;
  lines << "mount c " << drive_c.string() << "\nc:\n";
  for (size_t i = 0; i < commands.size(); ++i) {
    std::string n = std::to_string(i + 1);
    const DosCommand& command = commands[i];
    if (command.through_dosrun) {
      lines << "DOSRUN.COM E" << n << ".TXT M" << n << ".TXT RASTIMER.COM";
    } else {
      lines << "RASTIMER.COM";
    }
    if (!command.arguments.empty()) lines << ' ' << command.arguments;
    lines << " > O" << n << ".TXT\n";
    // IF ERRORLEVEL n holds for n and above, so the tests go downwards.
    // DOSBox opens an IF line's redirection even when the condition fails,
    // so each ECHO stands on its own line, reached by GOTO.
    std::string label = "s" + n + "_";
    lines << "if errorlevel " << STATUS_CANNOT_RUN << " goto " << label << STATUS_CANNOT_RUN
          << "\n";
    lines << "if errorlevel " << STATUS_RECORDED_MAX + 1 << " goto " << label << "end\n";
    for (int status = STATUS_RECORDED_MAX; status >= 1; --status) {
      lines << "if errorlevel " << status << " goto " << label << status << "\n";
    }
    auto record = [&](int status) {
      if (status != 0) lines << ":" << label << status << "\n";
      lines << "echo " << status << "> S" << n << ".TXT\n";
      lines << "goto " << label << "end\n";
    };
    for (int status = 0; status <= STATUS_RECORDED_MAX; ++status) record(status);
    record(STATUS_CANNOT_RUN);
    lines << ":" << label << "end\n";
  }
  lines << "exit\n";
  return lines.str();
}

std::string configuration(const std::string& machine, const fs::path& drive_c,
                          const std::vector<DosCommand>& commands) {
  std::ostringstream conf;
  conf << "[sdl]\nfullscreen=false\noutput=surface\n"
       << "[dosbox]\nmachine=" << machine << "\n"
       << "[cpu]\ncore=auto\ncycles=max\n"
       << "[mixer]\nnosound=true\n"
       << "[midi]\nmpu401=none\nmididevice=none\n"
       << "[sblaster]\nsbtype=none\n"
       << "[gus]\ngus=false\n"
       << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
       << "[autoexec]\n"
       << autoexec(drive_c, commands);
  return conf.str();
}

}  // namespace

std::optional<std::string> find_dosbox() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "dosbox";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

DosboxSession run_in_dosbox(const std::string& dosbox, const std::string& machine,
                            const std::vector<DosCommand>& commands, int timeout_seconds) {
  DosboxSession session{false, 0, "", {}};
  std::string pattern = (fs::temp_directory_path() / "rastimer-dosbox-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return session;
  fs::path dir = pattern;
  fs::copy_file(RASTIMER_COM, dir / "RASTIMER.COM");
  fs::copy_file(DOSRUN_COM, dir / "DOSRUN.COM");
  std::ofstream(dir / "dosbox.conf") << configuration(machine, dir, commands);

  auto start = std::chrono::steady_clock::now();
  const pid_t child = start_dosbox(dosbox, dir.string());
  if (child > 0) {
    auto deadline = start + std::chrono::seconds(timeout_seconds);
    int status = 0;
    while (true) {
      pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        session.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        break;
      }
      if (done < 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        end_dosbox(child);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  session.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  session.log = kit::read_file(dir / "dosbox.log");

  for (size_t i = 0; i < commands.size(); ++i) {
    std::string n = std::to_string(i + 1);
    DosResult result{};
    result.output_file = kit::read_file(dir / ("O" + n + ".TXT"));
    result.standard_output = without_cr_before_lf(result.output_file);
    result.standard_error = kit::read_file(dir / ("E" + n + ".TXT"));
    std::string mode = kit::read_file(dir / ("M" + n + ".TXT"));
    result.final_mode = mode.substr(0, 2);
    std::string status = kit::read_file(dir / ("S" + n + ".TXT"));
    result.exit_status = status.empty() ? -1 : std::atoi(status.c_str());
    session.results.push_back(result);
  }
  // RASTIMER_KEEP_DOSBOX_DIR=1 keeps drive C:, configuration and log to look at.
  const char* keep = std::getenv("RASTIMER_KEEP_DOSBOX_DIR");
  if (keep != nullptr && std::string(keep) == "1") {
    session.log += "\n(kept in " + dir.string() + ")\n";
  } else {
    fs::remove_all(dir);
  }
  return session;
}
