#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace egress::server::testing {

// A free UDP port on 127.0.0.1 (free when asked; a test retries when it was taken since).
uint16_t FreeUdpPort();

// Starts args[0] with the arguments, its standard output into `output`; -1 when it could not.
pid_t Spawn(std::vector<std::string> args, const std::string& output);

class ServerProcess;
// A server on a free port that listens: the free port may be taken between the look-up and
// the bind, and then another is tried. Null when none came up.
std::unique_ptr<ServerProcess> StartListening(std::vector<std::string> extra,
                                              std::string output = "");

// A real egress-server process on a free loopback port, stopped with SIGTERM (SIGKILL if
// it does not go) when the object goes. Its standard output goes to `output`, or to a file
// of its own (removed with the object) when none is given.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extra, std::string output = "",
                         std::string binary = EGRESS_SERVER_BINARY);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Exited();
  // Waits until the process has exited, for at most `maxSeconds` of real time.
  bool WaitForExit(double maxSeconds = 60);
  // Waits until the server says it listens (its signal handlers are in place by then);
  // false when it exited first or the time ran out, as on a port taken meanwhile.
  bool WaitUntilListening(double maxSeconds = 60);
  // What the server has written to its standard output so far.
  std::string Output() const;
  void RequestStop();
  int ExitCode();
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  uint16_t port_;
  std::string output_;
  bool ownOutput_ = false;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

}  // namespace egress::server::testing
