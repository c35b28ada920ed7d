#pragma once

namespace egress::core {

// A component that wants the newest published version code once remote configuration has
// been applied (the start menu, which offers an update when the code is newer than the
// application's own version).
class VersionCodeListener {
 public:
  virtual ~VersionCodeListener() = default;
  virtual void OnRemoteVersionCode(float versionCode) = 0;
};

}  // namespace egress::core
