#pragma once

#include <limits>
#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress {
class Animator;
}
namespace egress::room {
class NetworkView;
struct RpcContext;
}  // namespace egress::room

namespace egress::player {

// Throwing stones, shared by the avatar's inventory and by a plain thrower: the thrower's
// own device announces a throw at the level's aim point to every peer (RPC_Throw), and each
// peer plays it and makes its own stone 0.3 s later; one throw a second at most. A throw
// spends one of the local player's stones (GameManager.junkNo) on the thrower's device.
class StoneThrower : public Component {
 public:
  static constexpr const char* ThrowTrigger = "Throw";
  static constexpr double ReleaseSeconds = 0.3;  // from the throw to the stone leaving the hand
  static constexpr double RecoverSeconds = 0.7;  // from the release to the next throw
  // A peer's throws closer together than this are refused (its own device allows one a
  // second; the rest is the network's jitter).
  static constexpr double PeerThrowSpacing = 0.5;
  // A target point farther than this from the thrower is refused (metres).
  static constexpr float TargetReach = 30;

  Ref<Animator> animator;
  Ref<GameObject> throwTransform;  // where the stone starts and which way it faces
  std::string stoneTemplate;
  std::string throwSound;  // sound group played at the thrower
  int ThrowForce = 3;
  bool canThrow = true;
  Vector3 aimPos;

  // Throws a stone if this device owns the thrower, it holds a stone and the last throw is
  // a second old.
  void IniThrow();
  void RPC_Throw(Vector3 target);
  Routine ThrowEnabler();
  void ThrowEvent();

 protected:
  void Awake() override;
  room::NetworkView* View() const;
  bool IsMine() const;

 private:
  void ReceiveThrow(const room::RpcContext& call);

  RoutineHandle enabler_;
  double lastThrow_ = -std::numeric_limits<double>::infinity();
};

}  // namespace egress::player
