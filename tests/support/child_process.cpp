/*
 * Starts a program with fork and execv and feeds its stdout and stderr through non-blocking pipes,
 * which the parent reads into out_ and err_. first_stdout_line and wait_exit poll those pipes
 * against a deadline. wait_exit reaps the child and keeps its raw status in status_;
 * ended_by_signal, running and the destructor all rely on status_. The free functions run shell
 * commands through popen and return the exit status with stdout.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace durmalt::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Appends what can be read now; false at end of file.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // A read of 0 means end of file. A read of -1, such as EAGAIN once the non-blocking pipe is
    // empty, ends this round but leaves the pipe open.
    return n != 0;
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir, std::optional<std::size_t> address_space) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, stdout and stderr become the pipes' write ends, and all four original
  // descriptors are closed so that only fds 1 and 2 hold them.
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (address_space) {
      const rlimit limit{*address_space, *address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent drops its write ends so that a read reports end of file once the child side closes
  // them.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  // Non-blocking, so drain stops at an empty pipe instead of waiting.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (!status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_fd_);
  close(err_fd_);
}

std::optional<std::string> ChildProcess::first_stdout_line(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    const auto newline = out_.find('\n');
    if (newline != std::string::npos) return out_.substr(0, newline);
    pollfd p{out_fd_, POLLIN, 0};
    // Each poll waits at most 50 ms, so the deadline keeps being checked. out_ is never trimmed,
    // so a later call returns the same line.
    if (poll(&p, 1, 50) > 0 && !drain(out_fd_, out_)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // Draining both pipes each round keeps a chatty child from blocking on a full pipe.
    drain(out_fd_, out_);
    drain(err_fd_, err_);
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    // With a zero timeout, the loop breaks here after its first look.
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(20ms);
  }
  if (!status_) return std::nullopt;
  drain(out_fd_, out_);
  drain(err_fd_, err_);
  if (!WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

bool ChildProcess::ended_by_signal() {
  wait_exit(0ms);
  return status_ && WIFSIGNALED(*status_);
}

bool ChildProcess::running() {
  wait_exit(0ms);
  return !status_;
}

std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  // pclose gives a waitpid-style status, and a death by signal becomes -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool has_program(const std::string& name) {
  // command -v prints nothing when the name is not found.
  return !shell("command -v '" + name + "'").second.empty();
}

std::pair<int, std::string> x_client(const std::string& command) {
  std::pair<int, std::string> result;
  for (int attempt = 0; attempt < 5; ++attempt) {
    result = shell(command + " 2>/dev/null");
    // The pause follows every attempt, successful ones included.
    std::this_thread::sleep_for(30ms);
    if (result.first == 0) break;
  }
  return result;
}

}  // namespace durmalt::testing
