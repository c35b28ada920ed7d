#pragma once

#include "platform/engine/Component.h"
#include "platform/remoteconfig/ConfigInfo.h"

namespace egress::core {

// Fetches the tunables once per run: registers GameManager's built-in values as defaults,
// fetches and activates the server's values and copies every one of them back, grants
// online access when the server allows it, and asks for the rating prompt after every
// fetch. Until the copy is applied everybody sees the built-in values.
class RemoteConfigInitializer : public Component {
 public:
  remoteconfig::DependencyStatus dependencyStatus =
      remoteconfig::DependencyStatus::UnavailableUnspecified;

  void FetchDataAsync();
  void FetchComplete(const remoteconfig::FetchResult& task);
  void SetRemoteValues();

 protected:
  void Start() override;

 private:
  void SetDefaults();
};

}  // namespace egress::core
