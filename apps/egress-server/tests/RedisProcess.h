#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace egress::server::testing {

// A real redis-server of the test's own: a free loopback port, its own temporary folder,
// nothing saved, stopped (and its folder removed) when the object goes. When the system
// has no redis-server, Running() is false and Missing() says why, for the test's skip.
class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Missing() const { return missing_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  std::string dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string missing_;
};

}  // namespace egress::server::testing
