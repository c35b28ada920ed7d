/*
 * Runs a redis-server child for a test and clears it away again. The constructor finds the binary,
 * makes a folder, picks a port, spawns the child and polls until it accepts a connection. What it
 * leaves in pid_ and dir_ tells the destructor what to undo: a positive pid_ is a child still to
 * be stopped and reaped, a non-empty dir_ a folder to delete.
 */
#include "apps/egress-server/tests/RedisProcess.h"

#include "apps/egress-server/tests/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace egress::server::testing {

namespace {

// redis-server on the PATH (Debian puts it in /usr/bin), or empty.
std::string FindRedisServer() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/usr/bin";
  size_t start = 0;
  // For "/a:/b" the starts are 0 and 3, then 6, which is past the length 5 and ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Binding to port 0 lets the system choose, and getsockname reads the choice. The port is free
// again after close, so another process could take it before redis-server does. 0 means failure.
uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  close(fd);
  return bound ? ntohs(a.sin_port) : 0;
}

bool Accepts(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

RedisProcess::RedisProcess() {
  std::string binary = FindRedisServer();
  if (binary.empty()) {
    missing_ = "redis-server is not installed (Debian: redis-server; scripts/setup installs it)";
    return;
  }
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/egress-redis-XXXXXX";
  if (!mkdtemp(pattern)) {
    missing_ = "no temporary folder for redis-server";
    return;
  }
  dir_ = pattern;
  port_ = FreeTcpPort();
  // Without daemonizing, the spawned process is the server itself, so pid_ is the right one to
  // signal and reap.
  std::vector<std::string> args = {binary,
                                   "--port",
                                   std::to_string(port_),
                                   "--bind",
                                   "127.0.0.1",
                                   "--dir",
                                   dir_,
                                   "--save",
                                   "",
                                   "--appendonly",
                                   "no",
                                   "--daemonize",
                                   "no",
                                   "--protected-mode",
                                   "yes"};
  pid_ = Spawn(std::move(args), dir_ + "/redis.log");
  // Waits about 3 seconds at most, 300 rounds of 10 ms.
  for (int i = 0; i < 300 && pid_ > 0 && !Accepts(port_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (pid_ > 0 && !Accepts(port_)) {
    missing_ = "redis-server did not start on port " + std::to_string(port_);
    // Reaped here and pid_ reset, so Running() is false and the destructor signals nobody.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

RedisProcess::~RedisProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Signal 0 only asks whether the pid exists. A child reaped in the loop is gone; one that
    // outlasted the 2 seconds is killed.
    if (kill(pid_, 0) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace egress::server::testing
