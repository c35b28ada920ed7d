#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class AudioSource;
class Outline;
}  // namespace egress
namespace egress::physics {
class Collider;
}
namespace egress::nav {
class NavMeshGate;
}

namespace egress::world {

// A hinged door that every peer sees in the same state. A tap (or an enemy in its trigger
// volume, on the master client) toggles it here and raises event 14 to the other peers,
// whose DoorsController applies the wanted state. A door swings for `duration` seconds;
// a tap during the swing does nothing, but a wanted state that arrives from another peer
// meanwhile is kept and applied when the swing ends, so that two peers never disagree
// about a door for good. The nav gate under the door (on its parent, if any) follows the
// door: open, shut (an enemy opens it as it comes), shut for good to players (an enemy
// opens it, a player's path goes round) or locked to enemies (nobody passes).
class DoorHandler : public Component, public physics::CollisionListener {
 public:
  // The lock rule: a coloured door opens once any player has taken its key (the room
  // boolean of the key's name); a Closed door never opens for a player, always for an
  // enemy. Switches set a door to Open while the level runs.
  enum class DoorType {
    Open = 0,
    RedDoor = 1,
    BlueDoor = 2,
    GreenDoor = 3,
    IronDoor = 4,
    Closed = 5
  };

  DoorType doorType = DoorType::Open;
  int doorID = 0;                // 100 + place in the level's door list
  float targetRotation = 90;     // degrees of a full open
  float duration = 0.5f;         // seconds of one swing
  Vector3 rotationDir{0, 1, 0};  // local swing axis
  bool CanCloseDoor = true;
  bool IsDoor = false;  // a real door: enemies open it, its occlusion portal follows it
  bool isOpen = false;
  bool isDoorOperating = false;
  std::string doorOpen, doorClose, doorLocked;  // clip names
  Ref<physics::Collider> collider;
  Ref<AudioSource> source;
  Ref<Outline> highlight;

  // Toggles the door here and on every other peer (ignored while it swings).
  void OpenDoorEvent(bool isAi);
  // Applies a wanted state here: the tapping peer's own call and every received event.
  void OpenDoor(bool val, bool IsAi);
  // Start the swing here (local operations).
  void RPC_OpenDoor();
  void RPC_CloseDoor();
  void PlayLockedSound();
  void OpenSound();
  void CloseSound();
  // Puts the door open at once, without a swing or a sound (a newcomer's sync).
  void SyncDoor();
  // The end of a swing.
  void SetDoorStatus(bool open);
  // The door's own lock test, the one enemies obey: kinds 1 to 4 whose key nobody has
  // taken are locked; Open, Closed and any other value are not.
  bool IsDoorLocked(DoorType kind) const;
  bool IsDoorLocked() const { return IsDoorLocked(doorType); }
  DoorType GetDoorType() const { return doorType; }
  // Whether the door stands open once its swing and a wanted state kept for after it
  // have run: what a newcomer is told.
  bool EndState() const;

  // The room boolean of a coloured kind's key ("RedKey"), or "" for the other kinds.
  static std::string_view KeyOf(DoorType kind);

  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  struct Wanted {
    bool val;
    bool isAi;
  };
  // Whether OpenDoor(val, isAi) would move the door that stands in state `open`.
  bool WouldMove(bool open, bool val, bool isAi) const;
  void SetPortal(bool open);
  void Swing(float degrees, bool opening);
  void EndOfSwing();
  void SyncGate();

  std::optional<Wanted> wanted_;
  Ref<nav::NavMeshGate> gate_;
};

}  // namespace egress::world

template <>
struct egress::EnumNames<egress::world::DoorHandler::DoorType> {
  using T = egress::world::DoorHandler::DoorType;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"Open", T::Open},           {"RedDoor", T::RedDoor},   {"BlueDoor", T::BlueDoor},
      {"GreenDoor", T::GreenDoor}, {"IronDoor", T::IronDoor}, {"Closed", T::Closed}};
};
