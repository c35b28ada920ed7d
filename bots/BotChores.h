#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bots/BotTally.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::bots {

class BotHands;

// The errands a bot runs in the level between the goals of its walk, each done as a
// player does it: walk up, turn the view onto the thing, tap it, and see what became of
// it. A closed door in the way is tapped open (one that stays shut is locked: the bot
// turns elsewhere and tries it again later); keys and items in sight are taken (other
// weapons are left alone while one is in hand; with the HUD's stone counter gone, a stone
// pile in sight is walked to from farther off), closed drawers in sight opened, doors of a
// key's colour in sight tried; when told to, the bot walks into the nearest hiding spot,
// stays a while and leaves by the HUD's button (or when the game puts it out). What it does
// and what befalls it is counted in the tally, from what its own device shows.
class BotChores {
 public:
  // Metres: how far a bot looks for items, and how near it walks up before it taps.
  static constexpr float SightRange = 9;
  static constexpr float TapDistance = 1.7f;
  // Seconds: the longest aim, the wait for a tap's effect, the pause before a thing that
  // refused a tap is tried again.
  static constexpr double AimLimit = 2.5;
  static constexpr double EffectWait = 1.5;
  static constexpr double RetryAfter = 20;
  // Seconds in a hiding spot before the bot leaves it by the HUD's button.
  static constexpr double HideStay = 6;
  // Metres over the ground from the eyes to a thing that something else stood before at
  // the first aim (the leaf of a door swung open beside a wall button): the bot walks up
  // this close and aims again.
  static constexpr float CloseReach = 1.0f;

  BotChores(App& app, BotHands& hands, BotTally& tally);

  // Once a frame in the level: feet where the avatar stands, heading where it walks.
  void Think(Vector3 feet, Vector3 heading);
  // Standing still for an errand: turning onto something, tapping, waiting, hiding.
  bool Holding() const { return step_ != Step::Walking && step_ != Step::Idle; }
  // The errand is a closed door across the way the bot walks.
  bool OnTheWay() const {
    return errand_ && errand_->kind == Kind::Door && errand_->aimAt.has_value();
  }
  // Where the current errand takes the bot, if it has one to walk to.
  std::optional<Vector3> Destination() const;
  // The walk to the destination got nowhere: the errand waits for later.
  void GiveUp();
  // A door in the way stayed shut since the last call: the walk should head elsewhere.
  bool TakeWayBlocked() { return std::exchange(wayBlocked_, false); }
  // Go and hide in the nearest hiding spot.
  void TellToHide() { hideAsked_ = true; }
  bool Hidden() const;
  // A weapon in hand, as the HUD shows it: other weapons are left where they lie.
  bool WeaponInHand() const;
  // A machine the level asks to work (a switch, the generator, the fuse box): walk up,
  // tap it and wait until `worked` says it took. False while another errand runs, or
  // while the machine waits after a tap that did nothing.
  bool Operate(GameObject& machine, std::function<bool()> worked);
  bool Busy() const { return errand_.has_value(); }
  // A new level: what the last one held is gone.
  void Reset();

  // The level as the device shows it now.
  static LevelView Look(App& app);
  // The kind of an item ("IronKey", "Coin", ...).
  static std::string ItemKind(const GameObject& item);

 private:
  enum class Kind { Door, Drawer, Item, Hide, Machine };
  enum class Step { Idle, Walking, Aiming, Tapped, Hiding };
  struct Errand {
    Kind kind;
    Ref<GameObject> target;
    Vector3 at;  // where the target was when the errand began
    std::string itemKind;
    std::optional<Vector3> aimAt;  // a door in the way: where the way ran into it
    std::function<bool()> worked;  // a machine: whether the tap took
    bool closeIn = false;          // something stood before it: walk right up to it
  };
  struct Refusal {
    Ref<GameObject> target;
    double until;
  };

  void Choose(Vector3 feet);
  bool DoorAhead(Vector3 feet, Vector3 heading);
  void Aim();
  bool InReach(const GameObject& target) const;
  bool SomethingBefore(const GameObject& target) const;
  void AwaitEffect();
  void StayHidden();
  bool Done() const;
  void Succeed();
  void Fail();
  void Begin(Kind kind, GameObject& target, Step step);
  void End();
  bool Refused(const GameObject& target) const;
  bool InSight(const GameObject& target, Vector3 eye, float range = SightRange) const;
  Vector3 AimPoint(const GameObject& target) const;
  void ReadScreen();
  void WatchOthers();
  bool AnnouncedMine(const std::string& kind) const;
  void See(const std::string& line);
  double Now() const;

  App& app_;
  BotHands& hands_;
  BotTally& tally_;
  Step step_ = Step::Idle;
  std::optional<Errand> errand_;
  double stepSince_ = 0;
  double nextLook_ = 0, nextRead_ = 0, nextDoorCheck_ = 0;
  bool hideAsked_ = false;
  bool wasHidden_ = false;
  bool wayBlocked_ = false;
  bool leaveAsked_ = false;
  std::vector<Refusal> refusals_;
  std::vector<Ref<GameObject>> drawersOpened_;
  std::vector<Ref<GameObject>> taken_;
  std::vector<Ref<GameObject>> vanished_;  // other avatars hidden from view now
  std::vector<Ref<GameObject>> caught_;    // other avatars caught now
  double nextWatch_ = 0;                   // taken, yet still lying there (a crowbar)
  std::string lastNotice_, lastHelp_;
};

}  // namespace egress::bots
