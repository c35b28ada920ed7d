// The build without a Redis client: every node is alone.
#include "platform/roomdirectory/RedisStore.h"

namespace egress::roomdirectory {

bool RedisBuiltIn() {
  return false;
}

std::unique_ptr<DirectoryStore> ConnectRedis(const std::string&, int32_t, std::string& error) {
  error =
      "this build has no Redis client: libhiredis-dev was missing when it was configured "
      "(scripts/setup installs it)";
  return nullptr;
}

}  // namespace egress::roomdirectory
