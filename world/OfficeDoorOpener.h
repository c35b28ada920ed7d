#pragma once

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/room/RoomCallbacks.h"

namespace egress {
class Renderer;
}

namespace egress::world {

class DoorHandler;

// The office's two locked doors: the first opens to players once two buttons were pressed
// ("ButtonClick" above 1), the second once three wall triggers were ("TriggerClick" above
// 2); each door's lamp turns green as it opens. Every peer follows the room's counters,
// a player who joins later included.
class OfficeDoorOpener : public room::RoomCallbackComponent {
 public:
  static constexpr int ButtonsAbove = 1;
  static constexpr int TriggersAbove = 2;

  Ref<Renderer> door1Renderer;
  Ref<DoorHandler> door1Handler;
  Ref<Renderer> door2Renderer;
  Ref<DoorHandler> door2Handler;
  MaterialRef greenMat;

 protected:
  void Start() override;
  void OnRoomPropertiesChanged(const room::Properties& changed) override;

 private:
  void Follow(const room::Properties& props);
  void Open(DoorHandler* door, Renderer* lamp);
};

}  // namespace egress::world
