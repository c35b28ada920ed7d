#pragma once

#include <memory>
#include <string>

#include "platform/roomdirectory/Directory.h"

namespace egress::roomdirectory {

// False when this build has no Redis client (libhiredis-dev was missing when it was
// configured); ConnectRedis then always fails and says so.
bool RedisBuiltIn();

// A directory store on a Redis server at "host:port". It connects at once (the error names
// why it could not) and, after a lost connection, again at the next call. Each call waits
// `timeoutMs` at most for the server. Values travel as binary-safe arguments, never as
// command text.
std::unique_ptr<DirectoryStore> ConnectRedis(const std::string& hostPort, int32_t timeoutMs,
                                             std::string& error);

}  // namespace egress::roomdirectory
