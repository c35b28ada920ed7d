#include "bots/BotDanger.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "bots/BotChores.h"
#include "bots/BotHands.h"
#include "bots/LevelHolder.h"
#include "enemies/AICharacterControl.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/App.h"
#include "platform/engine/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/input/TouchKeyButton.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Text.h"
#include "player/AxisLocomotion.h"
#include "player/DangerIndicator.h"
#include "player/SyncPlayer.h"
#include "world/HideHandler.h"
#include "world/ReferenceHolder.h"
#include "world/ThrowHitManager.h"

namespace egress::bots {

namespace {

constexpr double GlanceSeconds = 0.2;  // between two looks at the screen and the view
constexpr float ChaseClosing = 3;      // metres a monster runs at the bot before it is a chase
constexpr double ChaseEnds = 5;        // seconds without closing in that end a chase
constexpr double LegSeconds = 1.5;     // a flight picks its next point this often
constexpr float LegReached = 1.5f;
constexpr float MeshSnap = 4;
constexpr double HideWait = 10;  // seconds to get into a hiding spot before running
constexpr double HideAgainAfter = 30;
constexpr float HideShare = 0.5f;      // of the monster's distance, at most, to a hiding spot
constexpr double LookBackEvery = 1.5;  // seconds: a running bot looks over its shoulder
constexpr double LookBackSeconds = 0.6;
constexpr double ThrowPause = 1.1;  // the throw button works once a second
constexpr double StoneWait = 0.8;   // seconds from a press to the stone leaving the hand
constexpr double HitWait = 2;       // seconds from a stone's strike to the monster's stun
// How a thrown stone flies, as a player learns it: 15 m/s off the hand, falling as
// everything falls; it leaves the hand 0.3 s after the press, and what another device
// shows of a monster is about 0.2 s old.
constexpr float StoneSpeed = 15;
constexpr float Gravity = 9.81f;
constexpr double StoneLead = 0.3 + 0.2;
constexpr double ShotPause = 0.3;   // between two presses of the fire button
constexpr double ShotWait = 0.5;    // from a press to the ammunition line's drop
constexpr double ShotLead = 0.2;    // seconds ahead of a monster's copy a shot is aimed
constexpr float FireTolerance = 3;  // degrees
constexpr float AimTolerance = 4;   // degrees
constexpr float MinAimTolerance = 1.5f;
constexpr float AimSlack = 0.35f;  // metres off the aim point a stone may go
constexpr double LookRoundSeconds = 1.2;
constexpr double LookRoundPause = 3;
constexpr float RadToDeg = 57.2957795f;
constexpr size_t MaxMoments = 60;
// Degrees off straight away from the monster that a flight's leg tries, in order.
constexpr float LegAngles[] = {0, 40, -40, 80, -80, 120, -120};

float FlatDistance(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

Vector3 Flat(Vector3 v) {
  return {v.x, 0, v.z};
}

Vector3 Turned(Vector3 flat, float degrees) {
  float r = degrees / RadToDeg, c = std::cos(r), s = std::sin(r);
  return {flat.x * c + flat.z * s, 0, -flat.x * s + flat.z * c};
}

// The middle of a monster's body, where the eye looks and the stone goes.
Vector3 Chest(const GameObject& monster) {
  if (const auto* c = monster.GetComponent<physics::Collider>(); c && c->enabled())
    return c->bounds().center;
  return monster.transform().position() + Vector3{0, 1, 0};
}

// The hurt or the death animation plays on the device's copy of the monster.
bool Down(const GameObject& monster) {
  const auto* control = monster.GetComponent<enemies::AICharacterControl>();
  return control && control->isHurt;
}

GameObject* OwnBody(App& app) {
  auto* holder = LevelHolder(app);
  return holder ? holder->character.Get() : nullptr;
}

const player::SyncPlayer* OwnAvatar(App& app) {
  GameObject* avatar = OwnBody(app);
  return avatar ? avatar->GetComponent<player::SyncPlayer>() : nullptr;
}

// The stones in flight on the device.
std::vector<GameObject*> Stones(const App& app) {
  std::vector<GameObject*> stones;
  for (world::ThrowHitManager* stone : app.FindObjectsOfType<world::ThrowHitManager>())
    stones.push_back(&stone->gameObject());
  return stones;
}

// The HUD's button that holds the key, when it shows: M throws, F fires.
GameObject* KeyButton(const App& app, input::KeyCode key) {
  for (input::TouchKeyButton* button : app.FindObjectsOfType<input::TouchKeyButton>())
    if (button->key == key && button->gameObject().activeInHierarchy())
      return &button->gameObject();
  return nullptr;
}

GameObject* ThrowButton(const App& app) {
  return KeyButton(app, input::KeyCode::M);
}

// The rounds of the weapon held, loaded and in reserve, as its ammunition line shows them
// ("7 / 22"); none without a line that reads so.
std::optional<int> Rounds(App& app) {
  auto* holder = LevelHolder(app);
  const ui::Text* line = holder ? holder->ammoText.Get() : nullptr;
  if (!line || !line->gameObject().activeInHierarchy()) return std::nullopt;
  int loaded = 0, reserve = 0;
  char slash = 0;
  std::istringstream in(line->text);
  if (!(in >> loaded >> slash >> reserve) || slash != '/') return std::nullopt;
  return loaded + reserve;
}

}  // namespace

BotDanger::BotDanger(App& app, BotHands& hands, BotChores& chores, BotTally& tally)
    : app_(app), hands_(hands), chores_(chores), tally_(tally) {}

double BotDanger::Now() const {
  return app_.Time().time;
}

void BotDanger::Tell(std::string what) {
  if (tally_.dangers.size() < MaxMoments)
    tally_.dangers.push_back({Now(), app_.scenes().GetActiveScene().name, std::move(what)});
}

std::string BotDanger::Metres(float distance) {
  return std::to_string(static_cast<int>(std::lround(distance))) + " m";
}

bool BotDanger::MarkShown(App& app) {
  auto* holder = LevelHolder(app);
  GameObject* display = holder ? holder->_dangerIndicator.Get() : nullptr;
  const auto* indicator = display ? display->GetComponent<player::DangerIndicator>() : nullptr;
  const GameObject* mark = indicator ? indicator->bloodOverlay.Get() : nullptr;
  return mark && mark->activeInHierarchy();
}

std::optional<Vector3> BotDanger::Destination() const {
  return flight_ == Flight::Running ? fleeTo_ : std::nullopt;
}

void BotDanger::Think(Vector3 feet) {
  turning_ = false;
  WatchThrows();
  WatchShots();
  if (Now() >= nextGlance_) {
    nextGlance_ = Now() + GlanceSeconds;
    Glance(feet);
    Decide(feet);
  }
  Sprint();
  if (flight_ == Flight::Hiding || chores_.Holding()) return;  // the chores have the view
  const Sighting* near = Nearest(feet);
  const bool inSight = near && !near->down && Now() - near->seenAt < GlanceSeconds * 2;
  if (inSight && FireAt(*near, feet)) return;
  if (near && !near->down && TakeAim(*near, feet)) return;
  if (flight_ == Flight::Running && LookBack()) return;
  LookRound();
}

// Over the shoulder at where the monster was, now and then, while running from it.
bool BotDanger::LookBack() {
  if (Now() >= nextLookBack_) {
    nextLookBack_ = Now() + LookBackEvery;
    lookBackUntil_ = Now() + LookBackSeconds;
  }
  if (Now() >= lookBackUntil_) return false;
  turning_ = true;
  hands_.LookAt(fleeFrom_ + Vector3{0, 1.2f, 0}, AimTolerance * 2);
  return true;
}

void BotDanger::Glance(Vector3 feet) {
  mark_ = MarkShown(app_);
  Vector3 eye, forward;
  if (hands_.View(eye, forward))
    for (GameObject* monster : app_.FindGameObjectsWithTag("EnemyAI"))
      if (monster->activeInHierarchy() && InView(*monster, eye, forward)) Track(*monster, feet);
  sightings_.erase(std::remove_if(sightings_.begin(), sightings_.end(),
                                  [this](const Sighting& s) {
                                    return !s.monster || Now() - s.seenAt > LostAfter;
                                  }),
                   sightings_.end());
}

// In the view's width, within reach of the eye, and nothing solid between (trigger
// volumes hide nothing).
bool BotDanger::InView(const GameObject& monster, Vector3 eye, Vector3 forward) const {
  Vector3 to = Chest(monster) - eye;
  float distance = to.Magnitude();
  if (distance > ViewRange) return false;
  if (distance > 1 && Vector3::Angle(forward, to) > ViewHalfAngle) return false;
  auto hit = app_.Service<physics::PhysicsWorld>().Raycast(
      eye, to, distance, LayerMask::DefaultRaycast(), physics::QueryTriggers::Ignore);
  if (!hit) return true;
  for (const Transform* t = &hit->gameObject()->transform(); t; t = t->parent())
    if (&t->gameObject() == &monster) return true;
  const auto* avatar = OwnAvatar(app_);
  for (const Transform* t = &hit->gameObject()->transform(); avatar && t; t = t->parent())
    if (&t->gameObject() == &avatar->gameObject()) return true;  // its own body
  return false;
}

// A monster in view: new ones are counted; one that runs at the bot for ChaseClosing
// metres is a chase.
void BotDanger::Track(GameObject& monster, Vector3 feet) {
  Vector3 at = monster.transform().position();
  auto known = std::find_if(sightings_.begin(), sightings_.end(),
                            [&](const Sighting& s) { return s.monster.Get() == &monster; });
  if (known == sightings_.end()) {
    if (std::find(seenEver_.begin(), seenEver_.end(), &monster) == seenEver_.end()) {
      seenEver_.push_back(&monster);
      ++tally_.monstersSeen;
      Tell("saw " + monster.name() + " " + Metres(FlatDistance(at, feet)) + " away");
    }
    sightings_.push_back({&monster, at, {}, Now(), Now(), 0, false, Down(monster)});
    return;
  }
  Sighting& s = *known;
  Vector3 moved = Flat(at - s.at);
  Vector3 toBot = Flat(feet - s.at);
  bool runsAtBot = moved.Magnitude() > 0.15f && toBot.Magnitude() > 0.1f &&
                   Vector3::Dot(moved.Normalized(), toBot.Normalized()) > 0.8f;
  if (runsAtBot) {
    s.closedIn += Vector3::Dot(moved, toBot.Normalized());
    s.closingAt = Now();
  } else if (Now() - s.closingAt > ChaseEnds) {
    s.closedIn = 0;
    s.chasing = false;
  }
  if (!s.chasing && s.closedIn >= ChaseClosing) {
    s.chasing = true;
    ++tally_.chases;
    Tell(monster.name() + " runs at it, " + Metres(FlatDistance(at, feet)) + " away");
  }
  if (const double dt = Now() - s.seenAt; dt > 0) s.velocity = moved * static_cast<float>(1 / dt);
  s.at = at;
  s.seenAt = Now();
  s.down = Down(monster);
}

const BotDanger::Sighting* BotDanger::Nearest(Vector3 feet) const {
  const Sighting* best = nullptr;
  for (const Sighting& s : sightings_)
    if (s.monster && (!best || FlatDistance(s.at, feet) < FlatDistance(best->at, feet))) best = &s;
  return best;
}

void BotDanger::Decide(Vector3 feet) {
  const player::SyncPlayer* me = OwnAvatar(app_);
  const bool caught = me && me->GotHit();
  if (caught != caught_) Tell(caught ? "caught" : "up again");
  caught_ = caught;
  if (caught || chores_.Hidden()) {
    Stand();
    return;
  }
  const Sighting* near = Nearest(feet);
  const bool threat =
      near && !near->down && (near->chasing || FlatDistance(near->at, feet) < FleeRange);
  switch (flight_) {
    case Flight::None:
      if (!threat) return;
      ++tally_.flights;
      if (!HideFrom(feet, near->at)) {
        Flee(feet, near->at);
        Tell(std::string("runs") + (fleeTo_ ? "" : ", with nowhere to go"));
      }
      return;
    case Flight::Hiding:
      if (Now() < hideUntil_) return;
      Flee(feet, near ? near->at : fleeFrom_);
      Tell("did not get into the hiding spot: runs");
      return;
    case Flight::Running:
      if (near) fleeFrom_ = near->at;
      if ((!near && !mark_) || (near && !threat && FlatDistance(near->at, feet) > SafeRange)) {
        Stand();
        Tell("stops running");
        return;
      }
      // Errands on the way (an item, a drawer) wait: only a door in the way is tapped.
      if (chores_.Holding() && !chores_.OnTheWay()) chores_.GiveUp();
      if (Now() >= legUntil_ || !fleeTo_ || FlatDistance(*fleeTo_, feet) < LegReached)
        Flee(feet, fleeFrom_);
      return;
  }
}

void BotDanger::Stand() {
  flight_ = Flight::None;
  fleeTo_.reset();
}

void BotDanger::Flee(Vector3 feet, Vector3 from) {
  if (flight_ == Flight::None && chores_.Holding() && !chores_.OnTheWay()) chores_.GiveUp();
  flight_ = Flight::Running;
  fleeFrom_ = from;
  fleeTo_ = FleePoint(feet, from);
  legUntil_ = Now() + LegSeconds;
}

// A hiding spot near the bot and not on the monster's side: the chores walk into it.
bool BotDanger::HideFrom(Vector3 feet, Vector3 from) {
  if (Now() < noHideUntil_) return false;
  GameObject* best = nullptr;
  for (GameObject* spot : app_.FindGameObjectsWithTag("Hide")) {
    if (!spot->activeInHierarchy() || !spot->GetComponent<world::HideHandler>()) continue;
    Vector3 at = spot->transform().position();
    float distance = FlatDistance(at, feet);
    // It must be got into well before the monster gets there.
    if (distance > HideNear || distance > FlatDistance(feet, from) * HideShare ||
        FlatDistance(at, from) < distance + 1)
      continue;
    if (!best || distance < FlatDistance(best->transform().position(), feet)) best = spot;
  }
  if (!best) return false;
  chores_.TellToHide();
  ++tally_.hidesFromMonsters;
  Tell("runs to the hiding spot " + best->name() + ", " +
       Metres(FlatDistance(best->transform().position(), feet)) + " away");
  flight_ = Flight::Hiding;
  fleeFrom_ = from;
  fleeTo_.reset();
  hideUntil_ = Now() + HideWait;
  noHideUntil_ = Now() + HideAgainAfter;
  return true;
}

// A point a stride away over the nav mesh, farther from the monster than the bot is, whose
// path does not start toward the monster; failing that, the way point farthest from it
// that a path reaches.
std::optional<Vector3> BotDanger::FleePoint(Vector3 feet, Vector3 from) const {
  auto& nav = app_.Service<nav::NavigationWorld>();
  nav::NavMeshHit start;
  if (!nav.SamplePosition(feet, MeshSnap, start)) return std::nullopt;
  Vector3 away = Flat(feet - from);
  if (away.Magnitude() < 0.1f) {
    Vector3 eye, forward;
    away = hands_.View(eye, forward) ? Flat(forward * -1.0f) : Vector3{0, 0, 1};
  }
  away = away.Normalized();
  nav::NavMeshPath path;
  auto reachable = [&](Vector3 point) {
    if (!nav.CalculatePath(start.position, point, path, nav::NavigationWorld::PathFor::Walkers) ||
        path.status != nav::NavMeshPathStatus::PathComplete || path.corners.size() < 2)
      return false;
    return Vector3::Dot(Flat(path.corners[1] - feet).Normalized(), away) > -0.3f;
  };
  const float nearNow = FlatDistance(feet, from);
  for (float angle : LegAngles) {
    nav::NavMeshHit end;
    if (!nav.SamplePosition(feet + Turned(away, angle) * FleeStride, MeshSnap, end)) continue;
    if (FlatDistance(end.position, from) < nearNow + 2) continue;
    if (reachable(end.position) && path.Length() < FleeStride * 2.5f) return end.position;
  }
  std::optional<Vector3> best;
  if (auto* holder = LevelHolder(app_))
    for (const auto& w : holder->wayPoints) {
      if (!w) continue;
      Vector3 p = w->transform().position();
      if (best && FlatDistance(p, from) <= FlatDistance(*best, from)) continue;
      if (nav::NavMeshHit end; nav.SamplePosition(p, MeshSnap, end) && reachable(end.position))
        best = end.position;
    }
  return best;
}

// Where the view points for a stone to meet the monster: ahead of it by its pace over the
// stone's way, and above it by what the stone falls on that way.
Vector3 BotDanger::AimPoint(const Sighting& target, const GameObject& monster, Vector3 eye) const {
  Vector3 chest = Chest(monster);
  const float flight = FlatDistance(chest, eye) / StoneSpeed;
  chest = chest + target.velocity * static_cast<float>(flight + StoneLead);
  const float t = FlatDistance(chest, eye) / StoneSpeed;
  return chest + Vector3{0, 0.5f * Gravity * t * t, 0};
}

bool BotDanger::HasStones(App& app) {
  return ThrowButton(app) && StonesLeft(app);
}

bool BotDanger::StonesLeft(App& app) {
  auto* holder = LevelHolder(app);
  const ui::Text* counter = holder ? holder->stoneText.Get() : nullptr;
  return !counter || counter->gameObject().activeInHierarchy();
}

// A monster within ThrowRange, in view now or a moment ago: the view turns onto it (onto
// where it was last seen, when it is out of view: behind the bot that runs from it), and
// the throw button is pressed once the aim is on the monster in view. False when there is
// nothing to throw at or nothing to throw.
bool BotDanger::TakeAim(const Sighting& target, Vector3 feet) {
  GameObject* monster = target.monster.Get();
  const double since = Now() - target.seenAt;
  if (!monster || Down(*monster) || caught_ || since > TurnBackWithin ||
      FlatDistance(target.at, feet) >= ThrowRange || !HasStones(app_))
    return false;
  turning_ = true;
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return true;
  if (since >= GlanceSeconds * 2) {  // out of view: round to where it was
    hands_.LookAt(target.at + Vector3{0, 1, 0}, AimTolerance * 2);
    return true;
  }
  // The farther the monster, the finer the aim: within a third of a metre of the point.
  const Vector3 aim = AimPoint(target, *monster, eye);
  const float tolerance = std::clamp(std::atan2(AimSlack, FlatDistance(aim, eye)) * RadToDeg,
                                     MinAimTolerance, AimTolerance);
  // A stone that struck waits for the stun to show, which from far off comes only about a
  // second after the press: the next stone would be wasted on a monster going down.
  const bool awaitingStun = std::any_of(
      flying_.begin(), flying_.end(), [](const Throwing& t) { return t.struck.Get() != nullptr; });
  if (hands_.LookAt(aim, tolerance) && Now() >= nextThrow_ && !awaitingStun) Throw(target);
  return true;
}

void BotDanger::Throw(const Sighting& target) {
  GameObject* button = ThrowButton(app_);
  if (!button || !hands_.TapControl(*button)) return;
  nextThrow_ = Now() + ThrowPause;
  std::vector<Ref<GameObject>> before;
  for (GameObject* stone : Stones(app_))
    before.push_back(stone);
  pressed_ = Throwing{target.monster, Now(), std::move(before), {}, {}};
}

// A press throws when a stone leaves the bot's hand on its device. The stone hits when, on
// this device, it flies into the stone volume of a monster that was up, and the stun follows
// within HitWait (the master applies it once, whoever else threw): one hit a stone.
void BotDanger::WatchThrows() {
  WatchRelease();
  if (flying_.empty()) {
    downBefore_.clear();
    return;
  }
  flying_.erase(std::remove_if(flying_.begin(), flying_.end(),
                               [this](Throwing& t) { return !WatchStone(t); }),
                flying_.end());
  downBefore_.clear();
  for (GameObject* monster : app_.FindGameObjectsWithTag("EnemyAI"))
    if (Down(*monster)) downBefore_.push_back(monster);
}

void BotDanger::WatchRelease() {
  if (!pressed_) return;
  Throwing& t = *pressed_;
  if (Now() - t.when > StoneWait) {
    pressed_.reset();
    return;
  }
  const GameObject* me = OwnBody(app_);
  for (GameObject* stone : Stones(app_))
    if (me && std::find(t.before.begin(), t.before.end(), stone) == t.before.end() &&
        Vector3::Distance(stone->transform().position(), me->transform().position()) < 3) {
      GameObject* monster = t.at.Get();
      t.stone = stone;
      t.when = Now();
      ++tally_.stonesThrown;
      Tell("throws a stone at " + (monster
                                       ? monster->name() + " " +
                                             Metres(FlatDistance(monster->transform().position(),
                                                                 me->transform().position())) +
                                             " away"
                                       : std::string("a monster")));
      flying_.push_back(std::move(t));
      pressed_.reset();
      return;
    }
}

// False once the stone's throw is settled.
bool BotDanger::WatchStone(Throwing& t) {
  if (!t.struck) {
    GameObject* stone = t.stone.Get();
    const auto* flight = stone ? stone->GetComponent<world::ThrowHitManager>() : nullptr;
    GameObject* monster = flight ? flight->struck() : nullptr;
    if (!monster) return flight != nullptr;  // still flying, or gone without a strike
    // A monster already down when the stone came changes nothing.
    if (std::find(downBefore_.begin(), downBefore_.end(), monster) != downBefore_.end())
      return false;
    t.struck = monster;
    t.when = Now();
  }
  GameObject* monster = t.struck.Get();
  if (!monster || Now() - t.when > HitWait) return false;
  if (!Down(*monster)) return true;
  ++tally_.stoneHits;
  Tell("the stone stunned " + monster->name());
  return false;
}

bool BotDanger::Chased() const {
  return flight_ == Flight::Running &&
         std::any_of(sightings_.begin(), sightings_.end(),
                     [](const Sighting& s) { return s.monster && s.chasing && !s.down; });
}

// The sprint key held while chased. A sprint that ends on its own (the stamina ran out, or
// there was too little to start) lets go of the key, and the bot walks SprintRest before it
// presses again. The press starts the sprint in the avatar's next frame.
void BotDanger::Sprint() {
  const bool chased = Chased();
  if (!sprintHeld_ && (!chased || Now() < sprintAfter_)) return;
  GameObject* body = OwnBody(app_);
  const auto* sprint = body ? body->GetComponent<character::SpeedChange>() : nullptr;
  auto& input = app_.Service<input::Input>();
  const bool ranOut = sprintHeld_ && sprint && !sprint->IsActive();
  if (sprintHeld_ && (!chased || ranOut)) {
    input.ReleaseKey(player::AxisLocomotion::SprintKey);
    sprintHeld_ = false;
    if (ranOut) sprintAfter_ = Now() + SprintRest;
    return;
  }
  if (sprintHeld_ || !sprint) return;
  input.PressKey(player::AxisLocomotion::SprintKey);
  sprintHeld_ = true;
  ++tally_.sprints;
}

// A monster in view within FireRange, and a weapon in hand with rounds: the view onto its
// chest, a press of the HUD's fire button whenever the aim is on it.
bool BotDanger::FireAt(const Sighting& target, Vector3 feet) {
  GameObject* monster = target.monster.Get();
  GameObject* button = KeyButton(app_, input::KeyCode::F);
  std::optional<int> rounds = Rounds(app_);
  if (!monster || !button || !rounds || *rounds <= 0 || FlatDistance(target.at, feet) > FireRange)
    return false;
  turning_ = true;
  Vector3 aim = Chest(*monster) + target.velocity * static_cast<float>(ShotLead);
  if (!hands_.LookAt(aim, FireTolerance) || Now() < nextShot_ || shot_) return true;
  if (!hands_.TapControl(*button)) return true;
  nextShot_ = Now() + ShotPause;
  shot_ = Shot{Now(), *rounds};
  return true;
}

// A press of the fire button fired when the ammunition line drops after it.
void BotDanger::WatchShots() {
  if (!shot_) return;
  std::optional<int> rounds = Rounds(app_);
  if (rounds && *rounds < shot_->rounds) {
    ++tally_.shotsFired;
    if (tally_.shotsFired == 1) Tell("fires");
    shot_.reset();
  } else if (Now() - shot_->when > ShotWait) {
    shot_.reset();
  }
}

// The mark shows and no monster is in view: a turn about, as a player who hears it does.
void BotDanger::LookRound() {
  if (lookRoundUntil_ <= Now()) {
    const bool seenLately =
        std::any_of(sightings_.begin(), sightings_.end(),
                    [this](const Sighting& s) { return Now() - s.seenAt < GlanceSeconds * 2; });
    if (!mark_ || seenLately || Now() < nextLookRound_) return;
    Vector3 eye, forward;
    if (!hands_.View(eye, forward)) return;
    lookYaw_ = std::atan2(forward.x, forward.z) * RadToDeg + 180;
    lookRoundUntil_ = Now() + LookRoundSeconds;
    nextLookRound_ = Now() + LookRoundPause;
  }
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return;
  turning_ = true;
  Vector3 toward = Turned(Vector3{0, 0, 1}, lookYaw_);
  if (hands_.LookAt(eye + toward * 10.0f, AimTolerance * 2)) lookRoundUntil_ = Now();
}

}  // namespace egress::bots
