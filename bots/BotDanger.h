#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bots/BotTally.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::bots {

class BotChores;
class BotHands;

// What a bot does about the monsters, from what its device shows: the HUD's danger mark and
// the monsters its view shows (in the view, no wall between). A monster in view that comes
// within FleeRange sends the bot away: into a hiding spot when one is near and not on the
// monster's side, else along the nav mesh, away from it. A bot with stones (the HUD's throw
// button and stone counter show) turns round onto a monster it saw within ThrowRange a moment
// ago, even one it runs from, and presses the throw button whenever the aim is on it; it
// goes on running while it throws. Holding a weapon
// with ammunition (the HUD's fire button and ammunition line show it), it fires at a monster
// in view within FireRange instead. A bot that a monster chases runs with the sprint key
// held, as long as its stamina lets it sprint. With the mark on and no monster in view, the
// bot looks round. Monsters seen, chases (a monster in view that runs at the bot), flights
// and hides, sprints, stones thrown and the stones that hit, shots fired go in the tally.
// Think() once a frame in the level, after the chores.
class BotDanger {
 public:
  // Metres.
  static constexpr float ViewRange = 30;   // how far the bot makes out a monster
  static constexpr float FleeRange = 14;   // a monster nearer than this is run from
  static constexpr float SafeRange = 26;   // a flight ends this far from the monster ...
  static constexpr float ThrowRange = 12;  // a monster nearer than this gets a stone
  static constexpr float HideNear = 10;    // a hiding spot within this is run to
  static constexpr float FleeStride = 10;  // how far each leg of a flight goes
  static constexpr float FireRange = 20;   // a monster nearer than this is fired at
  // Seconds: ... or when no monster was in view for this long and the mark is off.
  static constexpr double LostAfter = 4;
  // Seconds since a monster within ThrowRange was last in view for the bot to turn round
  // onto where it was.
  static constexpr double TurnBackWithin = 1.5;
  // Seconds a bot whose sprint ran out of stamina walks before it presses the key again.
  static constexpr double SprintRest = 3;
  // Degrees either side of the view's centre that the bot sees.
  static constexpr float ViewHalfAngle = 50;

  BotDanger(App& app, BotHands& hands, BotChores& chores, BotTally& tally);

  // Once a frame in the level: feet where the avatar stands.
  void Think(Vector3 feet);
  // Where a flight takes the bot now; none when it does not flee (or a hiding spot's
  // errand walks it).
  std::optional<Vector3> Destination() const;
  // The view is the bot's own this frame (aiming a stone, looking round): the walk leaves
  // it alone.
  bool Turning() const { return turning_; }
  bool Fleeing() const { return flight_ != Flight::None; }
  // Running from a monster that chases it.
  bool Chased() const;
  // Whether the HUD lets it throw a stone: the throw button shows, and StonesLeft.
  static bool HasStones(App& app);
  // The HUD's stone counter shows (it goes when the last stone is thrown); true on a HUD
  // without one.
  static bool StonesLeft(App& app);

  // Whether the HUD's danger mark shows.
  static bool MarkShown(App& app);

 private:
  enum class Flight { None, Running, Hiding };
  struct Sighting {
    Ref<GameObject> monster;
    Vector3 at;        // where it stood when last seen
    Vector3 velocity;  // over the ground, from the last two looks
    double seenAt;     // game seconds
    double closingAt;  // when it last came nearer
    float closedIn;    // metres it came nearer, running at the bot
    bool chasing;      // counted as a chase of this bot
    bool down;         // hurt or dead: no threat
  };

  void Glance(Vector3 feet);
  bool InView(const GameObject& monster, Vector3 eye, Vector3 forward) const;
  void Track(GameObject& monster, Vector3 feet);
  const Sighting* Nearest(Vector3 feet) const;
  void Decide(Vector3 feet);
  void Flee(Vector3 feet, Vector3 from);
  bool HideFrom(Vector3 feet, Vector3 from);
  std::optional<Vector3> FleePoint(Vector3 feet, Vector3 from) const;
  void Stand();
  Vector3 AimPoint(const Sighting& target, const GameObject& monster, Vector3 eye) const;
  bool TakeAim(const Sighting& target, Vector3 feet);
  void Throw(const Sighting& target);
  void WatchThrows();
  void WatchRelease();
  struct Throwing;
  bool WatchStone(Throwing& t);
  void Sprint();
  bool FireAt(const Sighting& target, Vector3 feet);
  void WatchShots();
  void LookRound();
  bool LookBack();
  bool PressThrow();
  double Now() const;
  void Tell(std::string what);
  static std::string Metres(float distance);

  App& app_;
  BotHands& hands_;
  BotChores& chores_;
  BotTally& tally_;
  std::vector<Sighting> sightings_;
  std::vector<Ref<GameObject>> seenEver_;
  double nextGlance_ = 0;
  bool mark_ = false;
  Flight flight_ = Flight::None;
  Vector3 fleeFrom_;
  std::optional<Vector3> fleeTo_;
  double legUntil_ = 0, hideUntil_ = 0, noHideUntil_ = 0;
  bool turning_ = false;
  bool caught_ = false;
  // Throwing.
  double nextThrow_ = 0;
  bool buttonDown_ = false;
  struct Throwing {
    Ref<GameObject> at;                   // the monster aimed at
    double when;                          // of the press, of the release, then of the strike
    std::vector<Ref<GameObject>> before;  // the stones in flight at the press
    Ref<GameObject> stone;                // its stone, once out of the hand
    Ref<GameObject> struck;               // the monster its stone struck while up
  };
  std::optional<Throwing> pressed_;  // the stone has not left the hand yet
  std::vector<Throwing> flying_;     // stones out of the hand, and struck monsters not down yet
  std::vector<Ref<GameObject>> downBefore_;  // monsters down at the last look
  // Firing: the ammunition line at the last press of the fire button, until it drops.
  double nextShot_ = 0;
  struct Shot {
    double when;
    int rounds;  // loaded and in reserve
  };
  std::optional<Shot> shot_;
  // Sprinting: the key held, and no new press before this (a sprint that ran out).
  bool sprintHeld_ = false;
  double sprintAfter_ = 0;
  // Looking round for a monster the mark tells of.
  double lookRoundUntil_ = 0, nextLookRound_ = 0;
  double lookBackUntil_ = 0, nextLookBack_ = 0;
  float lookYaw_ = 0;
};

}  // namespace egress::bots
