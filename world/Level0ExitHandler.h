#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/FixedStepTicker.h"
#include "net/RoomKeys.h"
#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"
#include "platform/room/RoomCallbacks.h"
#include "platform/ui/UiEvent.h"

namespace egress::physics {
class Collider;
}

namespace egress::world {

// The level's way out. Players who walk into the exit's trigger are counted (each peer
// counts the bodies it sees); while one is inside and every player stands within 6 m of
// the exit, the level ends for everybody: the master clears the room's objects and the
// room's level progress, and loads the next level, which every peer follows. A player who
// finds the exit of a room still open to newcomers tells the others. The keypads and the
// kitty end their levels through the same LoadNextLevel; those levels' handler has no
// trigger.
class Level0ExitHandler : public room::RoomCallbackComponent, public physics::CollisionListener {
 public:
  static constexpr uint8_t CloseRoomEvent = net::events::CloseRoom;
  static constexpr uint8_t EndLevelEvent = net::events::EndLevel;
  static constexpr float TickSeconds = 0.5f;
  static constexpr float NearExitMetres = 6.0f;
  static constexpr double DestroyToLoadSeconds = 1.0;
  static constexpr double AfterLoadSeconds = 3.0;
  static constexpr const char* ExitFoundText = "Exit has been found!";

  bool isStayingInTrigger = false;  // a player's body is inside, as this peer sees it
  bool allPlayersRequired = true;   // every player must be near the exit
  bool LoadingScene = false;        // the level-end routine runs
  bool LoadLevel0 = false;          // the next level is Level0, not the one after this
  ui::UiEvent<> OnLevelExitFound;   // run when the exit is announced

  // Ends the level for everybody: tells the other peers, then ends it here.
  void LoadNextLevel();
  // Tells everybody the exit was found.
  void CloseRoom();
  // Starts the level-end routine unless it runs already.
  void LoadLevel();
  // The exit announcement: the level's own hooks, then "Exit has been found!".
  void OnCloseRoomEvent();
  // The build index the level ends into; -1 when the build list has no such level.
  int NextBuildIndex() const;
  // The players' bodies inside the trigger now.
  int BodiesInside();

  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Start() override;
  void Update() override;
  void OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) override;

 private:
  void ExitTick();
  bool AllPlayersNear() const;
  int CurrentBuildIndex() const;
  bool FromPlayerInRoom(int32_t sender, uint8_t code) const;
  Routine LoadLevelRoutine();
  bool EndOnMaster(bool destroyed);

  std::unique_ptr<core::FixedStepTicker> ticker_;
  std::vector<Ref<physics::Collider>> inside_;
};

}  // namespace egress::world
