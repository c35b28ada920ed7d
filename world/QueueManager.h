#pragma once

#include "platform/engine/Component.h"
#include "platform/room/RoomCallbacks.h"
#include "world/KeyType.h"

namespace egress::ui {
class Text;
}

namespace egress::world {

// Decides when a room's game begins. With the countdown on, arriving avatars wait in the
// waiting area while the master client publishes a start time "st" on the shared clock;
// when it has passed, or the room is full, the master tells everybody to start, and each
// peer counts "00:03", "00:02", "00:01" and moves its own avatar into the level. Without
// the countdown avatars start in the level, and the room closes after a long time-out.
// It also removes a key from every peer's level once any player has taken that key kind.
class QueueManager : public room::RoomCallbackComponent {
 public:
  bool ClosedRoom = false;
  double timeToStart = 0.0;  // shared-clock seconds; known when above 0.001
  double SecondsToCloseRoom = 6000.0;
  bool isCountDownEnabled = false;
  bool hasGameStarted = false;
  Ref<GameObject> waitText;
  Ref<GameObject> flashPanel;
  Ref<ui::Text> countText;

  bool IsTimeToStartKnown() const { return timeToStart > 0.001; }
  bool IsItTimeYet() const;
  double SecondsUntilItsTime() const;

  // Remote call, sent by the master client to all and kept for later joiners.
  void StartGame();
  void CloseRoom();
  void OnKeyPickedUp(KeyType::Keys key);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnRoomPropertiesChanged(const room::Properties& changed) override;

 private:
  Routine WaitForRoom();
  Routine TeleportPlayer();
  bool MustStartGame() const;
  void MasterCountDown(double now);
  void MasterCloseTimer(double now);
  double ServerTime() const;
};

}  // namespace egress::world
