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
  const int error = errno;
  close(fd);
  if (!bound || a.sin_port == 0)
    throw std::system_error(error, std::generic_category(),
                            "FreeUdpPort: no UDP port on 127.0.0.1");
  return ntohs(a.sin_port);
}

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

ServerProcess::ServerProcess(std::vector<std::string> extra, std::string output, std::string binary)
    : port_(FreeUdpPort()) {
  std::vector<std::string> args = {std::move(binary), "--port", std::to_string(port_)};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(std::move(args), output);
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0 || Exited()) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 200 && !Exited(); ++i)
    usleep(10000);
  if (!Exited()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ServerProcess::Exited() {
  if (exited_) return true;
  exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return exited_;
}

void ServerProcess::RequestStop() {
  kill(pid_, SIGTERM);
}

int ServerProcess::ExitCode() {
  return Exited() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace egress::server::testing
