#pragma once

#include "platform/engine/Component.h"

namespace egress {
class AudioSource;
}
namespace egress::room {
class NetworkView;
struct RpcContext;
}  // namespace egress::room

namespace egress::world {

// The generator: started by a player once the team has found fuel, it runs (its sound
// source plays) on every peer, and for players who join later. However often it is
// started, the room keeps one call for it.
class GeneratorHandler : public Component {
 public:
  static constexpr const char* FuelKey = "Fuel";

  Ref<AudioSource> source;  // its running sound

  void StartGenerator();
  void RPC_HandleGenerator();
  bool IsRunning() const;

 protected:
  void Awake() override;

 private:
  void Received(const room::RpcContext& call);

  room::NetworkView* view_ = nullptr;
};

}  // namespace egress::world
