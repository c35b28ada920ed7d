#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace egress::server::testing {

// A free UDP port on 127.0.0.1 (free when asked; a test retries when it was taken since).
uint16_t FreeUdpPort();

// Starts args[0] with the arguments, its standard output into `output`; -1 when it could not.
pid_t Spawn(std::vector<std::string> args, const std::string& output);

// A real egress-server process on a free loopback port, stopped with SIGTERM (SIGKILL if
// it does not go) when the object goes.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extra, std::string output = "/dev/null",
                         std::string binary = EGRESS_SERVER_BINARY);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Exited();
  void RequestStop();
  int ExitCode();
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

}  // namespace egress::server::testing
