/*
 * Reads memory size and network state from the operating system, and runs the queue of permission
 * requests. A request only joins the queue; DeliverPermissionAnswers later settles it from the
 * preset answers, records a grant and calls back.
 */
#include "platform/engine/Device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace egress {

namespace {

int PhysicalMemoryMB() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying so the byte count fits: 2097152 pages of 4096 bytes give 8192 MB.
  return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

// A desktop counts as reachable when any interface other than loopback is up and running.
InternetReachability DetectReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return InternetReachability::NotReachable;
  InternetReachability result = InternetReachability::NotReachable;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    unsigned flags = a->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
      result = InternetReachability::ViaLocalAreaNetwork;
      break;
    }
  }
  freeifaddrs(list);
  return result;
}

}  // namespace

DeviceFacts Device::Detect() {
  DeviceFacts facts;
  facts.systemMemoryMB = PhysicalMemoryMB();
  facts.reachability = DetectReachability();
  facts.isAndroid = false;
  return facts;
}

bool Device::HasPermission(const std::string& name) const {
  auto it = granted_.find(name);
  return it != granted_.end() && it->second;
}

void Device::RequestPermission(const std::string& name, std::function<void(bool)> done) {
  pending_.push_back({name, std::move(done)});
}

void Device::DeliverPermissionAnswers() {
  if (pending_.empty()) return;
  // The queue is emptied before any callback runs, so a request made inside one waits for the next
  // delivery and cannot disturb this loop.
  auto requests = std::move(pending_);
  pending_.clear();
  for (auto& request : requests) {
    auto answer = answers_.find(request.name);
    bool granted = answer == answers_.end() ? true : answer->second;
    // Recorded before the callback, which can then see it through HasPermission. A refusal leaves
    // an earlier grant in place.
    if (granted) granted_[request.name] = true;
    if (request.done) request.done(granted);
  }
}

}  // namespace egress
