#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/remoteconfig/ConfigAddress.h"

namespace egress::remoteconfig {

// One fetch for the fetch thread to make.
struct FetchRequest {
  uint64_t id = 0;
  ConfigAddress address;
  int timeoutMs = 5000;         // connecting, and the whole answer, each within this
  size_t maxBytes = 64 * 1024;  // a longer body is refused
};

// What came back. httpStatus is 0 when no answer came (then `error` says why).
struct FetchReply {
  uint64_t id = 0;
  int httpStatus = 0;
  std::string body;        // only for status 200
  std::string retryAfter;  // the Retry-After header as sent, if any
  std::string error;
};

// Asks the server once and waits for its answer (on the fetch thread, never on the main
// thread). Gives up when `stopping` becomes true while the answer arrives.
FetchReply FetchDocument(const FetchRequest& request, const std::atomic<bool>& stopping);

}  // namespace egress::remoteconfig
