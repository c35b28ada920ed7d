/*
 * Starts server processes for tests and follows them through their output file and exit status.
 * The constructor picks a port, settles the output file and spawns the binary; WaitUntilListening
 * then polls that file for the line announcing the server. Exited is the one place that polls for
 * the child's end, and the waits, ExitCode and the destructor build on it.
 */
#include "apps/egress-server/tests/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

extern char** environ;

namespace egress::server::testing {

// A port the system hands out for UDP on 127.0.0.1 (free unless taken in the meantime).
// Throws when it hands out none: port 0 would start a server nobody can find.
uint16_t FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "FreeUdpPort: socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  // Saved first, because close may change errno.
  const int error = errno;
  close(fd);
  if (!bound || a.sin_port == 0)
    throw std::system_error(error, std::generic_category(),
                            "FreeUdpPort: no UDP port on 127.0.0.1");
  return ntohs(a.sin_port);
}

// Takes args by value since argv points into these strings, which must live until posix_spawn
// returns. args[0] has to be a path, as posix_spawn does not search PATH. Only standard output is
// redirected; the file is emptied first.
pid_t Spawn(std::vector<std::string> args, const std::string& output) {
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::unique_ptr<ServerProcess> StartListening(std::vector<std::string> extra, std::string output) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each try gets a fresh port. A failed server is destroyed at the end of its round, so it is
    // stopped before the next one starts.
    auto server = std::make_unique<ServerProcess>(extra, output);
    if (server->Pid() > 0 && server->WaitUntilListening()) return server;
  }
  return nullptr;
}

namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// An empty file of its own in the temporary folder, for a server's output.
std::string NewOutputFile() {
  std::string path =
      (std::filesystem::temp_directory_path() / "egress-test-server-XXXXXX").string();
  int fd = mkstemp(path.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp " + path);
  close(fd);
  return path;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> extra, std::string output, std::string binary)
    : port_(FreeUdpPort()), output_(std::move(output)) {
  if (output_.empty()) {
    output_ = NewOutputFile();
    ownOutput_ = true;
  }
  // The caller's extra arguments follow --port.
  std::vector<std::string> args = {std::move(binary), "--port", std::to_string(port_)};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(std::move(args), output_);
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0 && !Exited()) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(5)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (ownOutput_) std::remove(output_.c_str());
}

// A child can be reaped only once, so exited_ remembers it and status_ keeps the result for
// ExitCode. With WNOHANG, waitpid returns 0 while the child runs.
bool ServerProcess::Exited() {
  if (exited_ || pid_ <= 0) return true;
  exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return exited_;
}

bool ServerProcess::WaitForExit(double maxSeconds) {
  // Tests for the exit before the clock, so a process already gone counts even with maxSeconds 0.
  for (double end = Seconds() + maxSeconds; !Exited(); usleep(10000)) {
    if (Seconds() > end) return false;
  }
  return true;
}

bool ServerProcess::WaitUntilListening(double maxSeconds) {
  for (double end = Seconds() + maxSeconds;; usleep(10000)) {
    // The output is read before the exit check, so a server that announced itself and then ended
    // still counts as having listened.
    if (Output().find("egress-server listening on ") != std::string::npos) return true;
    if (Exited() || Seconds() > end) return false;
  }
}

std::string ServerProcess::Output() const {
  std::ifstream in(output_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ServerProcess::RequestStop() {
  kill(pid_, SIGTERM);
}

int ServerProcess::ExitCode() {
  // -1 covers a process still running and one ended by a signal, which has no exit code.
  return Exited() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace egress::server::testing
