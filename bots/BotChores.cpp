#include "bots/BotChores.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "bots/BotDanger.h"
#include "bots/BotHands.h"
#include "bots/LevelHolder.h"
#include "enemies/TriggerExplosionOnCollision.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "player/SyncPlayer.h"
#include "world/DoorHandler.h"
#include "world/DrawerHandler.h"
#include "world/HideHandler.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"
#include "world/ThrowHitManager.h"

namespace egress::bots {

namespace {

// What a tap picks up, by tag: keys, shared items, machines, each player's own.
constexpr const char* ItemTags[] = {"Key", "Collectable", "Interactable", "Coin", "Stone"};
// Kinds a bot leaves alone on its way: tapping the kitty short of toys takes it away for
// everybody, and the machines are worked when the level is ready for them (Operate).
constexpr const char* LeftAlone[] = {"kitty",   "FuseBox",   "Generator",
                                     "Trigger", "ESTrigger", "Button"};
// Weapons: a player holds one; taking another drops the one held, which the next look finds.
constexpr const char* Weapons[] = {"Pistol", "AssaultRifle", "Shotgun"};
constexpr double LookSeconds = 0.5;   // between two looks round for errands
constexpr double ReadSeconds = 0.25;  // between two readings of the screen's lines
constexpr double DoorCheckSeconds = 0.1;
constexpr double WalkLimit = 25;      // seconds of walking to one errand
constexpr float DoorReach = 1.6f;     // metres ahead at which a door in the way is tapped
constexpr float HideRange = 40;       // metres: the hiding spots a bot walks to
constexpr float StoneRange = 20;      // metres: the stone piles a bot without stones walks to
constexpr float ReachFromEye = 2.4f;  // metres from the eyes to the thing, to tap it
constexpr float AimTolerance = 2;     // degrees
constexpr size_t MaxSeen = 40;
constexpr const char* CountdownLine = "Exiting in ";

GameObject* Tagged(GameObject* object, const char* tag) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (t->gameObject().CompareTag(tag)) return &t->gameObject();
  return nullptr;
}

// A door stands open, or swings open: its leaf turns into a trigger from the start of the
// swing, so that players and monsters pass. A door without a DoorHandler is open when no
// solid collider of it is left.
bool DoorIsOpen(const GameObject& door) {
  if (const auto* handler = door.GetComponent<world::DoorHandler>()) {
    const auto* leaf = handler->collider.Get();
    return handler->isOpen || (handler->isDoorOperating && leaf && leaf->isTrigger());
  }
  for (const physics::Collider* c : door.GetComponentsInChildren<physics::Collider>())
    if (c->enabled() && !c->isTrigger()) return false;
  return true;
}

// A door of a key's colour, or one shut for good: the way round it is no way through
// it, so a bot goes and tries it when it sees one.
bool DoorOfAKey(const GameObject& door) {
  const auto* handler = door.GetComponent<world::DoorHandler>();
  return handler && handler->doorType != world::DoorHandler::DoorType::Open;
}

// A door by its place: the mark it stands at ("Door_Iron"), not its leaf ("Door").
std::string DoorName(const GameObject& door) {
  const Transform* mark = door.transform().parent();
  return mark && door.GetComponent<world::DoorHandler>() ? mark->gameObject().name() : door.name();
}

// A stone in flight (one that was thrown) is no pick-up.
bool Thrown(const GameObject& item) {
  return item.GetComponent<world::ThrowHitManager>() != nullptr;
}

bool DrawerIsOpen(const GameObject& drawer) {
  const auto* handler = drawer.GetComponent<world::DrawerHandler>();
  return handler && (handler->isOpen || handler->isDrawerOperating);
}

}  // namespace

BotChores::BotChores(App& app, BotHands& hands, BotTally& tally)
    : app_(app), hands_(hands), tally_(tally) {}

double BotChores::Now() const {
  return app_.Time().time;
}

std::string BotChores::ItemKind(const GameObject& item) {
  if (item.CompareTag("Coin") || item.CompareTag("Stone")) return item.tag();
  if (const auto* pickUp = item.GetComponent<world::PickUpItem>())
    return std::string(world::PickUpItem::Name(pickUp->item));
  std::string name = item.name();
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
    name.pop_back();
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

LevelView BotChores::Look(App& app) {
  LevelView view;
  view.taken = true;
  view.at = app.Time().time;
  view.level = app.scenes().GetActiveScene().name;
  for (GameObject* door : app.FindGameObjectsWithTag("Door")) {
    if (!door->activeInHierarchy()) continue;
    ++(DoorIsOpen(*door) ? view.openDoors : view.closedDoors);
  }
  for (const char* tag : ItemTags)
    for (GameObject* item : app.FindGameObjectsWithTag(tag))
      if (item->activeInHierarchy() && !Thrown(*item)) ++view.items[ItemKind(*item)];
  for (GameObject* monster : app.FindGameObjectsWithTag("EnemyAI"))
    if (monster->activeInHierarchy()) ++view.monsters;
  for (const auto* barrier : app.FindObjectsOfType<enemies::TriggerExplosionOnCollision>())
    if (barrier->Bursts() > 0) ++view.barriersBurst;
  return view;
}

// The HUD shows the weapon panel (its fire and drop buttons) while a weapon is in hand.
bool BotChores::WeaponInHand() const {
  auto* holder = LevelHolder(app_);
  const GameObject* panel = holder ? holder->weaponUI.Get() : nullptr;
  return panel && panel->activeInHierarchy();
}

bool BotChores::Hidden() const {
  const room::Player* me = room::RoomService::Of(app_).LocalPlayer();
  return me && room::GetBool(me->properties, net::playerkeys::Hiding);
}

std::optional<Vector3> BotChores::Destination() const {
  if (step_ != Step::Walking || !errand_) return std::nullopt;
  return errand_->at;
}

void BotChores::Think(Vector3 feet, Vector3 heading) {
  ReadScreen();
  WatchOthers();
  bool hidden = Hidden();
  if (hidden && !wasHidden_) ++tally_.hides;
  wasHidden_ = hidden;
  switch (step_) {
    case Step::Idle:
    case Step::Walking:
      if (DoorAhead(feet, heading)) return;
      if (Now() >= nextLook_) {
        nextLook_ = Now() + LookSeconds;
        Choose(feet);
      }
      if (step_ != Step::Walking) return;
      if (GameObject* t = errand_->target.Get(); !t || !t->activeInHierarchy()) {
        End();
      } else if (InReach(*t)) {
        step_ = Step::Aiming;
        stepSince_ = Now();
      } else if (Now() - stepSince_ > WalkLimit) {
        GiveUp();
      }
      return;
    case Step::Aiming:
      Aim();
      return;
    case Step::Tapped:
      AwaitEffect();
      return;
    case Step::Hiding:
      StayHidden();
      return;
  }
}

void BotChores::Begin(Kind kind, GameObject& target, Step step) {
  errand_ = Errand{kind, &target, target.transform().position(), ItemKind(target), {}, {}};
  step_ = step;
  stepSince_ = Now();
}

void BotChores::End() {
  errand_.reset();
  step_ = Step::Idle;
  stepSince_ = Now();
}

void BotChores::GiveUp() {
  if (errand_ && errand_->target) refusals_.push_back({errand_->target, Now() + RetryAfter});
  End();
}

bool BotChores::Operate(GameObject& machine, std::function<bool()> worked) {
  if (errand_ || Refused(machine) || !machine.activeInHierarchy()) return false;
  Begin(Kind::Machine, machine, Step::Walking);
  errand_->worked = std::move(worked);
  return true;
}

void BotChores::Reset() {
  End();
  refusals_.clear();
  drawersOpened_.clear();
  taken_.clear();
  vanished_.clear();
  wasHidden_ = false;
  wayBlocked_ = false;
  lastNotice_.clear();
  lastHelp_.clear();
}

bool BotChores::Refused(const GameObject& target) const {
  return std::any_of(refusals_.begin(), refusals_.end(), [&](const Refusal& r) {
    return r.target.Get() == &target && Now() < r.until;
  });
}

Vector3 BotChores::AimPoint(const GameObject& target) const {
  if (const auto* c = target.GetComponentInChildren<physics::Collider>(); c && c->enabled())
    return c->bounds().center;
  return target.transform().position();
}

bool BotChores::InSight(const GameObject& target, Vector3 eye, float range) const {
  Vector3 aim = AimPoint(target);
  Vector3 to = aim - eye;
  float distance = to.Magnitude();
  if (distance > range) return false;
  auto hit = app_.Service<physics::PhysicsWorld>().Raycast(
      eye, to, distance + 0.5f, LayerMask::DefaultRaycast(), physics::QueryTriggers::Collide);
  if (!hit) return true;
  for (Transform* t = &hit->gameObject()->transform(); t; t = t->parent())
    if (&t->gameObject() == &target) return true;
  return hit->distance >= distance - 0.05f;
}

// Keys and items in sight first, nearest first; then closed drawers; a hiding spot when
// told to hide, before all.
void BotChores::Choose(Vector3 feet) {
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return;
  if (hideAsked_ && !Hidden() && (!errand_ || errand_->kind != Kind::Hide)) {
    GameObject* best = nullptr;
    float bestDistance = HideRange;
    for (GameObject* spot : app_.FindGameObjectsWithTag("Hide"))
      if (spot->activeInHierarchy() && spot->GetComponent<world::HideHandler>() &&
          !Refused(*spot) && Vector3::Distance(feet, spot->transform().position()) < bestDistance) {
        best = spot;
        bestDistance = Vector3::Distance(feet, spot->transform().position());
      }
    if (best) {
      Begin(Kind::Hide, *best, Step::Walking);
      return;
    }
  }
  if (errand_) return;
  GameObject* best = nullptr;
  Kind bestKind = Kind::Item;
  float bestDistance = SightRange;
  auto consider = [&](GameObject* o, Kind kind) {
    if (!o->activeInHierarchy() || Refused(*o)) return;
    float d = Vector3::Distance(eye, AimPoint(*o));
    if (d >= bestDistance || !InSight(*o, eye, bestDistance)) return;
    best = o;
    bestKind = kind;
    bestDistance = d;
  };
  const bool armed = WeaponInHand();
  for (const char* tag : ItemTags)
    for (GameObject* item : app_.FindGameObjectsWithTag(tag)) {
      if (Thrown(*item) || std::find(taken_.begin(), taken_.end(), item) != taken_.end()) continue;
      std::string kind = ItemKind(*item);
      if (std::find(std::begin(LeftAlone), std::end(LeftAlone), kind) != std::end(LeftAlone))
        continue;
      if (armed && std::find(std::begin(Weapons), std::end(Weapons), kind) != std::end(Weapons))
        continue;
      consider(item, Kind::Item);
    }
  // Out of stones: a pile in sight farther off is worth the walk.
  if (!best && !BotDanger::StonesLeft(app_)) {
    bestDistance = StoneRange;
    for (GameObject* pile : app_.FindGameObjectsWithTag("Stone"))
      if (!Thrown(*pile) && std::find(taken_.begin(), taken_.end(), pile) == taken_.end())
        consider(pile, Kind::Item);
    bestDistance = SightRange;
  }
  if (!best)
    for (GameObject* drawer : app_.FindGameObjectsWithTag("Drawer"))
      if (!DrawerIsOpen(*drawer) &&
          std::find(drawersOpened_.begin(), drawersOpened_.end(), drawer) == drawersOpened_.end())
        consider(drawer, Kind::Drawer);
  if (!best)
    for (GameObject* door : app_.FindGameObjectsWithTag("Door"))
      if (DoorOfAKey(*door) && !DoorIsOpen(*door)) consider(door, Kind::Door);
  if (best) Begin(bestKind, *best, Step::Walking);
}

// A closed door across the way, within reach: stop and tap it.
bool BotChores::DoorAhead(Vector3 feet, Vector3 heading) {
  if (Now() < nextDoorCheck_) return false;
  nextDoorCheck_ = Now() + DoorCheckSeconds;
  Vector3 flat{heading.x, 0, heading.z};
  Vector3 eye, forward;
  if (flat.Magnitude() < 1e-3f || !hands_.View(eye, forward)) return false;
  Vector3 chest{feet.x, feet.y + 1.2f, feet.z};
  auto hit = app_.Service<physics::PhysicsWorld>().Raycast(chest, flat.Normalized(), DoorReach,
                                                           LayerMask::DefaultRaycast(),
                                                           physics::QueryTriggers::Ignore);
  GameObject* door = hit ? Tagged(hit->gameObject(), "Door") : nullptr;
  if (!door || DoorIsOpen(*door) || Refused(*door)) return false;
  Begin(Kind::Door, *door, Step::Aiming);
  errand_->aimAt = hit->point;
  return true;
}

void BotChores::Aim() {
  GameObject* target = errand_ ? errand_->target.Get() : nullptr;
  if (!target || !target->activeInHierarchy()) {
    End();
    return;
  }
  Vector3 point = errand_->aimAt.has_value() ? *errand_->aimAt : AimPoint(*target);
  hands_.LookAt(point, AimTolerance);
  if (hands_.Covers(*target)) {
    if (!hands_.TapCentre()) return;
    ++tally_.taps;
    step_ = Step::Tapped;
    stepSince_ = Now();
    return;
  }
  if (Now() - stepSince_ <= AimLimit) return;
  // Turned onto it, the tap would hit something else: from nearer it may not.
  if (errand_->kind != Kind::Door && !errand_->closeIn && SomethingBefore(*target)) {
    errand_->closeIn = true;
    step_ = Step::Walking;
    stepSince_ = Now();
    return;
  }
  Fail();
}

bool BotChores::InReach(const GameObject& target) const {
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return false;
  Vector3 aim = AimPoint(target);
  if (errand_ && errand_->closeIn) return std::hypot(aim.x - eye.x, aim.z - eye.z) <= CloseReach;
  return Vector3::Distance(eye, aim) <= ReachFromEye;
}

// What lies under the centre is another thing, nearer than the target.
bool BotChores::SomethingBefore(const GameObject& target) const {
  auto hit = hands_.UnderCentre();
  if (!hit) return false;
  for (const Transform* t = &hit->gameObject()->transform(); t; t = t->parent())
    if (&t->gameObject() == &target) return false;
  return true;
}

bool BotChores::Done() const {
  const GameObject* target = errand_->target.Get();
  switch (errand_->kind) {
    case Kind::Door:
      return target && DoorIsOpen(*target);
    case Kind::Drawer:
      return target && (DrawerIsOpen(*target) ||
                        Vector3::Distance(target->transform().position(), errand_->at) > 0.2f);
    case Kind::Item:
      // Gone, or announced as this player's (a crowbar stays where it lay).
      return !target || !target->activeInHierarchy() || AnnouncedMine(errand_->itemKind);
    case Kind::Hide:
      return Hidden();
    case Kind::Machine:
      return errand_->worked && errand_->worked();
  }
  return false;
}

void BotChores::AwaitEffect() {
  if (Done())
    Succeed();
  else if (Now() - stepSince_ > EffectWait)
    Fail();
}

void BotChores::Succeed() {
  switch (errand_->kind) {
    case Kind::Door:
      ++tally_.doorsOpened;
      if (const GameObject* door = errand_->target.Get())
        tally_.doorNames.push_back(DoorName(*door));
      break;
    case Kind::Drawer:
      ++tally_.drawersOpened;
      drawersOpened_.push_back(errand_->target);
      break;
    case Kind::Item:
      ++tally_.itemsTaken[errand_->itemKind];
      if (errand_->target) taken_.push_back(errand_->target);
      break;
    case Kind::Machine:
      ++tally_.machinesWorked[errand_->itemKind];
      break;
    case Kind::Hide:
      hideAsked_ = false;
      leaveAsked_ = false;
      step_ = Step::Hiding;
      stepSince_ = Now();
      return;
  }
  End();
}

void BotChores::Fail() {
  if (errand_->kind == Kind::Door) {
    ++tally_.lockedDoorTaps;
    wayBlocked_ = true;
  }
  ReadScreen();
  GiveUp();
}

// Hidden a while, then out through the HUD's button, as a player leaves; failing that,
// until the game puts the bot out (the hiding countdown).
void BotChores::StayHidden() {
  if (!Hidden() && Now() - stepSince_ > EffectWait) {
    End();
    return;
  }
  if (leaveAsked_ || Now() - stepSince_ < HideStay) return;
  leaveAsked_ = true;
  auto* holder = LevelHolder(app_);
  GameObject* menu = holder ? holder->hideMenu.Get() : nullptr;
  const auto* button = menu ? menu->GetComponentInChildren<ui::Button>() : nullptr;
  if (!button) return;
  std::string path;
  for (const Transform* t = &button->transform(); t; t = t->parent())
    path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
  ui::UiDriver(app_).Click(path);
}

// The notification line and the help box, as a player reads them. An announcement of a
// pick-up may open what refused a tap before (a door's key, the planks' crowbar).
void BotChores::ReadScreen() {
  if (Now() < nextRead_) return;
  nextRead_ = Now() + ReadSeconds;
  auto* holder = LevelHolder(app_);
  if (!holder) return;
  for (ui::Text* text : {holder->NotiText.Get(), holder->helpMsgTxt.Get()}) {
    if (!text || !text->gameObject().activeInHierarchy() || text->text.empty()) continue;
    std::string& last = text == holder->NotiText.Get() ? lastNotice_ : lastHelp_;
    if (text->text == last) continue;
    last = text->text;
    See(last);
    if (text == holder->NotiText.Get() && last.find("</color> picked up ") != std::string::npos)
      refusals_.clear();
  }
}

// Other players' avatars that vanish on this device as they hide (every part of the body
// drawn no more), each time once.
void BotChores::WatchOthers() {
  if (Now() < nextWatch_) return;
  nextWatch_ = Now() + ReadSeconds;
  std::vector<Ref<GameObject>> vanished, caught;
  // Avatars carry the tag "Player": a look through the tags is far cheaper than one
  // through every component of the level.
  for (GameObject* avatar : app_.FindGameObjectsWithTag("Player")) {
    const auto* other = avatar->GetComponent<player::SyncPlayer>();
    if (!other || other->IsMine()) continue;
    if (other->GotHit()) {
      caught.push_back(avatar);
      if (std::find(caught_.begin(), caught_.end(), avatar) == caught_.end())
        ++tally_.othersSeenCaught;
    }
    if (other->renderers.empty()) continue;
    bool shown = std::any_of(other->renderers.begin(), other->renderers.end(),
                             [](const Ref<Renderer>& r) { return r && r->enabled(); });
    if (shown || !other->isHiding) continue;
    GameObject* body = &other->gameObject();
    vanished.push_back(body);
    if (std::find(vanished_.begin(), vanished_.end(), body) == vanished_.end())
      ++tally_.othersSeenHiding;
  }
  vanished_ = std::move(vanished);
  caught_ = std::move(caught);
}

// The notification line shows this player's pick-up of the kind: "<color=#03FF00>" and
// the nickname, "</color> picked up ", the kind.
bool BotChores::AnnouncedMine(const std::string& kind) const {
  const room::Player* me = room::RoomService::Of(app_).LocalPlayer();
  auto* holder = LevelHolder(app_);
  const ui::Text* line = holder ? holder->NotiText.Get() : nullptr;
  if (!me || !line || !line->gameObject().activeInHierarchy()) return false;
  return line->text.find(">" + me->nickName + "</color> picked up " + kind) != std::string::npos;
}

void BotChores::See(const std::string& line) {
  // The hiding countdown counts down in the help box: its first line says it.
  if (line.rfind(CountdownLine, 0) == 0 && line != std::string(CountdownLine) + "15") return;
  if (tally_.seen.size() < MaxSeen &&
      std::find(tally_.seen.begin(), tally_.seen.end(), line) == tally_.seen.end())
    tally_.seen.push_back(line);
}

}  // namespace egress::bots
