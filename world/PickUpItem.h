#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class Outline;
}
namespace egress::room {
class NetworkView;
}

namespace egress::world {

// Something a player can pick up or press, with the kind that says what a tap on it does.
// The kinds whose progress the team shares are room properties named after the kind: a
// flag ("RedKey", "CrowBar"...) or a counter ("Fuse", "Toy"). Items every player sees go
// for everybody (destroyObj, kept for later joiners); each player's own items (stones,
// coins, ammunition, medical kits, batteries) go back to the pool on the picking device
// (DeSpawn). An item sticks to the first thing it lands on and lights up as a player
// comes near.
class PickUpItem : public Component, public physics::CollisionListener {
 public:
  enum class State {
    RedKey = 0,
    BlueKey = 1,
    GreenKey = 2,
    IronKey = 3,
    Fuse = 4,
    Toy = 5,
    IdCard = 6,
    Fuel = 7,
    CrowBar = 8,
    Generator = 9,
    WoodenPlanks = 10,
    FuseBox = 11,
    kitty = 12,
    Alarm = 13,
    Pistol = 14,
    AssaultRifle = 15,
    Shotgun = 16,
    PistolAmmo = 17,
    AssaultRifleAmmo = 18,
    ShotgunAmmo = 19,
    MedKit = 20,
    Battery = 21,
    Trigger = 22,
    ESTrigger = 23,
    Button = 24,
  };
  // What the room holds for a kind: nothing, a bool set once, or an int counted up.
  enum class Shared { None, Flag, Counter };

  State item = State::RedKey;
  Ref<Outline> highlight;       // taken when the item wakes; may be absent
  bool parented = false;        // it has stuck to something
  Ref<GameObject> junkSpawner;  // the local spawner that made this pooled item, if any

  State GetItemType() const { return item; }
  // The kind's name: also its room property key.
  static std::string_view Name(State kind);
  static std::optional<State> Parse(std::string_view name);
  static Shared SharedAs(State kind);
  // Taken by one player, an item of this kind goes for everybody (destroyObj), so it
  // needs a network view.
  static bool GoesForAll(State kind);

  // Removes the item on every peer and for players who join later.
  void destroyObj();
  // Removes this device's copy only: back to the pool, and its spawner makes no more.
  void DeSpawn();
  // Remote call (every peer, kept for later joiners): the item goes; the master or the
  // view's owner removes it through the room.
  void RPC_Destroy();

  // Adds this pick-up to the room counter of the item's kind ("Fuse", "Toy"), once
  // however many players take the item at the same moment, and losing no other item taken
  // meanwhile: `won` runs on the one device whose pick-up counted, with the new count.
  // False when nothing was sent (not in a room, already taken, a kind without a counter).
  // `won` runs only while `owner` (the taker) exists: the item itself may be gone by then.
  bool CountPickUp(Component& owner, std::function<void(int32_t count)> won);
  // Sets the room flag of the item's kind ("RedKey", "CrowBar") true: `won` runs on the
  // device that set it, none other (a second taker finds it set). False when nothing was
  // sent (not in a room, set already, a kind without a flag). The same rule for `owner`.
  bool SetFlag(Component& owner, std::function<void()> won);
  // Takes the item for one player however many tap it at the same moment: a
  // compare-and-set of its claim key in the room. `won` runs on the device whose claim the
  // room took (at once outside a room), none other. False when nothing was sent (claimed
  // already, as far as this device knows). The same rule for `owner`.
  bool TakeOnce(Component& owner, std::function<void()> won);
  // The room key that one pick-up of this item claims; an object made during the game adds
  // the name its maker gave it (the first text of its instantiation data), so that it never
  // shares a claim with an earlier object of the same view.
  std::string ClaimKey() const;

  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Awake() override;

 private:
  room::NetworkView* view_ = nullptr;
};

}  // namespace egress::world

template <>
struct egress::EnumNames<egress::world::PickUpItem::State> {
  using S = egress::world::PickUpItem::State;
  static constexpr std::pair<std::string_view, S> items[] = {
      {"RedKey", S::RedKey},
      {"BlueKey", S::BlueKey},
      {"GreenKey", S::GreenKey},
      {"IronKey", S::IronKey},
      {"Fuse", S::Fuse},
      {"Toy", S::Toy},
      {"IdCard", S::IdCard},
      {"Fuel", S::Fuel},
      {"CrowBar", S::CrowBar},
      {"Generator", S::Generator},
      {"WoodenPlanks", S::WoodenPlanks},
      {"FuseBox", S::FuseBox},
      {"kitty", S::kitty},
      {"Alarm", S::Alarm},
      {"Pistol", S::Pistol},
      {"AssaultRifle", S::AssaultRifle},
      {"Shotgun", S::Shotgun},
      {"PistolAmmo", S::PistolAmmo},
      {"AssaultRifleAmmo", S::AssaultRifleAmmo},
      {"ShotgunAmmo", S::ShotgunAmmo},
      {"MedKit", S::MedKit},
      {"Battery", S::Battery},
      {"Trigger", S::Trigger},
      {"ESTrigger", S::ESTrigger},
      {"Button", S::Button},
  };
};
