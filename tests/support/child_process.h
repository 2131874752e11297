// Running the programs under test as child processes, and short-lived X clients beside them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace durmalt::testing {

/// A program started with `args` in the working folder `dir`, its stdout and stderr read through
/// pipes; with `address_space`, its address space is limited to that many bytes (RLIMIT_AS, as
/// `ulimit -v` does): an allocation beyond it fails in the program. A program still running when
/// the object goes is killed (SIGKILL) and reaped. Throws std::runtime_error when the pipes or
/// the process cannot be made; a program that cannot be started ends with status 127 (126 when
/// `dir` cannot be entered or the limit cannot be set).
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& dir, std::optional<std::size_t> address_space = std::nullopt);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// The first line the program writes to stdout, without its newline; nothing on timeout or
  /// when stdout closes first.
  std::optional<std::string> first_stdout_line(std::chrono::milliseconds timeout);

  /// The exit status once the program has ended; nothing when it is still running at the
  /// timeout or was ended by a signal. A zero timeout looks once.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(120));

  /// Whether the program has ended by a signal (an abort) by now.
  bool ended_by_signal();
  /// Whether the program is still running.
  bool running();

  /// What the program has written to stderr and stdout so far (as of the last wait).
  const std::string& err_text() const { return err_; }
  const std::string& out_text() const { return out_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::optional<int> status_;
};

/// Runs a shell command; its exit status (-1 when it could not run or ended by a signal) and
/// what it wrote to stdout.
std::pair<int, std::string> shell(const std::string& command);

/// Whether the shell finds the program `name` (`command -v`).
bool has_program(const std::string& name);

/// Runs a short-lived X client (xdotool, x11_probe) until it succeeds, at most five times; its
/// last exit status and stdout, stderr dropped. Xvfb sometimes drops a new connection that
/// arrives while it is still closing the previous client's (the client then cannot open the
/// display); a pause after every client and a retry keep a test independent of that race. A
/// failed attempt has sent nothing to the display.
std::pair<int, std::string> x_client(const std::string& command);

}  // namespace durmalt::testing
