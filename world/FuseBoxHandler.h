#pragma once

#include <array>
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"

namespace egress {
class Renderer;
}
namespace egress::room {
class NetworkView;
struct RpcContext;
}  // namespace egress::room

namespace egress::world {

class ScannerHandler;

// The fuse box: a player who uses it with n fuses found fills n + 1 of its four slots on
// every peer (each slot shows its fuse and a green light), and with all four filled its
// end trigger comes on. Slots only ever fill. The room keeps the latest fill for players
// who join later, in place of the earlier ones, so the box holds one place in the room's
// buffer of calls however often it is used.
class FuseBoxHandler : public Component {
 public:
  static constexpr int Slots = 4;

  bool fuse1Inserted = false, fuse2Inserted = false, fuse3Inserted = false, fuse4Inserted = false;
  Ref<GameObject> fuseObject1, fuseObject2, fuseObject3, fuseObject4;
  Ref<Renderer> light1, light2, light3, light4;
  MaterialRef greenButton;
  Ref<GameObject> endTrigger;
  // The light that turns green when a fill of this player's completes the box (may be
  // absent).
  Ref<ScannerHandler> scannerLight;

  // The local player uses the box with the room's fuse count.
  void ShowFuse(int fuses);
  int GetFuseCount() const;
  // Fills slots 1 to `slots` (at most four); 0 or less fills none.
  void RPC_HandleFuseBox(int slots);

 protected:
  void Awake() override;

 private:
  std::array<bool*, Slots> Inserted();
  void Received(const room::RpcContext& call);

  room::NetworkView* view_ = nullptr;
};

}  // namespace egress::world
