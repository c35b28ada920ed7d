#include "bots/BotBrain.h"

#include "bots/BotLevelTasks.h"
#include "bots/LevelHolder.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "core/PreferenceKeys.h"
#include "core/RemoteConfigInitializer.h"
#include "platform/character/CharacterEvents.h"
#include "platform/engine/App.h"
#include "platform/input/Input.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/room/RoomService.h"
#include "player/AxisLocomotion.h"
#include "player/SyncPlayer.h"
#include "world/ReferenceHolder.h"

namespace egress::bots {

namespace {
// A menu action refused this many times in a row ends the bot's attempt.
constexpr int MaxRefusals = 20;
// Seconds between two path plans while walking, and the window of the stuck test.
constexpr double ReplanSeconds = 4.0;
constexpr double ProgressSeconds = 2.0;
constexpr float MinProgress = 0.3f;
constexpr int StuckLimit = 3;  // stuck windows in a row before a goal is given up
constexpr float CornerReach = 0.35f;
constexpr float GoalSnap = 3.0f;  // how far a goal may lie from the mesh
// A wedged avatar (on a door jamb, a corner) steps back and aside this long, as a player
// would, before it heads on.
constexpr double SidestepSeconds = 0.6;
constexpr size_t MaxErrors = 20;     // kept per bot; later ones are dropped
constexpr double CountGlance = 0.1;  // seconds between two readings of the count
constexpr double ArrivalLook = 1;    // seconds in the level before the bot takes in the view
constexpr float LookSlack = 4;       // degrees off the way ahead that a walker lets be

float FlatDistance(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The room servers the device knows, for messages: "127.0.0.1:5055, sim://eu".
std::string Servers(const room::AppSettings& settings) {
  std::string out;
  for (const room::RegionServer& r : settings.regions) {
    if (!out.empty()) out += ", ";
    out += r.address;
  }
  return out.empty() ? "(no server address)" : out;
}

std::string WhyDisconnected(room::DisconnectCause cause, const room::RoomClient& client) {
  using room::DisconnectCause;
  const room::AppSettings& s = client.Settings();
  const std::string at = Servers(s);
  switch (cause) {
    case DisconnectCause::ConnectFailed:
      return "no room server answered at " + at;
    case DisconnectCause::InvalidRegion: {
      std::string region = !s.fixedRegion.empty() ? s.fixedRegion : client.CloudRegion();
      if (region.empty() && !s.regions.empty()) region = s.regions.front().name;
      return "wrong region: the room server at " + at + " does not serve the region \"" + region +
             "\"";
    }
    case DisconnectCause::AuthenticationFailed:
      return "refused by the room server at " + at + ": it does not accept the application \"" +
             s.appId + "\" version \"" + s.appVersion + "\"";
    case DisconnectCause::MaxUsers:
      return "the room server at " + at + " is full; the game went offline";
    default:
      return "the connection to the room server at " + at + " ended (" +
             room::DisconnectCauseName(cause) + ")";
  }
}

}  // namespace

// What the room service tells the device that a player would meet as a stuck menu: a
// connection that ends or never comes, a room the server refuses.
class BotBrain::RoomWatch : public room::RoomCallbacks {
 public:
  struct News {
    std::string what;
    bool stuck;               // the game waits for ever after it (a player would have to act)
    bool serverFull = false;  // the game goes offline on its own
  };
  explicit RoomWatch(App& app) : service_(room::RoomService::Of(app)) {
    service_.AddCallbackTarget(*this);
  }
  ~RoomWatch() override { service_.RemoveCallbackTarget(*this); }
  RoomWatch(const RoomWatch&) = delete;
  RoomWatch& operator=(const RoomWatch&) = delete;

  std::vector<News> Take() { return std::exchange(news_, {}); }

  void OnDisconnected(room::DisconnectCause cause) override {
    // The game's own disconnects (on its way offline, leaving a room) are no news.
    if (cause == room::DisconnectCause::ClientDisconnect ||
        cause == room::DisconnectCause::ApplicationQuit)
      return;
    const bool full = cause == room::DisconnectCause::MaxUsers;
    news_.push_back({WhyDisconnected(cause, service_.Client()), !full, full});
  }
  void OnCreateRoomFailed(room::ErrorCode code, const std::string& message) override {
    Refused("create", code, message);
  }
  void OnJoinRoomFailed(room::ErrorCode code, const std::string& message) override {
    Refused("join", code, message);
  }

 private:
  void Refused(const char* what, room::ErrorCode code, const std::string& message) {
    news_.push_back({std::string("refused by the room server: it would not ") + what +
                         " the room (" + room::ErrorCodeName(code) +
                         (message.empty() ? "" : ": " + message) + ")",
                     true});
  }
  room::RoomService& service_;
  std::vector<News> news_;
};

const char* BotPhaseName(BotPhase phase) {
  switch (phase) {
    case BotPhase::Menu:
      return "menu";
    case BotPhase::Matchmaking:
      return "matchmaking";
    case BotPhase::Waiting:
      return "waiting";
    case BotPhase::Counting:
      return "counting";
    case BotPhase::Playing:
      return "playing";
    case BotPhase::Failed:
      return "failed";
  }
  return "?";
}

BotBrain::BotBrain(App& app, BotSettings settings)
    : app_(app),
      settings_(std::move(settings)),
      driver_(app),
      watch_(std::make_unique<RoomWatch>(app)),
      hands_(app),
      chores_(app, hands_, tally_),
      danger_(app, hands_, chores_, tally_) {
  nextActionAt_ = settings_.startAfter;
  menuFetches_ = app.FindObjectOfType<core::RemoteConfigInitializer>() != nullptr;
  const MenuRoute& r = settings_.route;
  steps_ = {
      [this, r] { return driver_.Click(r.onlineButton); },
      [this, r] { return driver_.Enter(r.nameInput, settings_.name); },
      [this, r] { return driver_.Click(r.confirmNameButton); },
      [this, r] { return driver_.Click(r.levelsButton); },
      [this] { return ChooseLevel(); },
  };
  if (settings_.privateRoom.empty()) {
    steps_.push_back([this, r] { return driver_.Click(r.randomRoomButton); });
  } else {
    const bool create = settings_.createsRoom;
    steps_.push_back([this, r, create] {
      return driver_.Enter(create ? r.createRoomInput : r.joinRoomInput, settings_.privateRoom);
    });
    steps_.push_back([this, r, create] {
      return driver_.Click(create ? r.createRoomButton : r.joinRoomButton);
    });
  }
}

BotBrain::~BotBrain() {
  WatchAvatar(nullptr);
}

// Its avatar's death and respawn notifications, as the kit raises them on this device,
// and the avatar's life state: caught, bitten by a trap.
void BotBrain::WatchAvatar(GameObject* avatar) {
  if (const auto* life = avatar ? avatar->GetComponent<player::SyncPlayer>() : nullptr) {
    if (life->gotHit && !wasCaught_) ++tally_.timesCaught;
    if (life->trapDmgCount > trapHitsSeen_) tally_.trapHits += life->trapDmgCount - trapHitsSeen_;
    wasCaught_ = life->gotHit;
    trapHitsSeen_ = life->trapDmgCount;
  }
  if (watched_.Get() == avatar) return;
  if (GameObject* old = watched_.Get()) {
    character::CharacterEvents::Unregister(*old, character::events::OnDeath, deathToken_);
    character::CharacterEvents::Unregister(*old, character::events::OnRespawn, respawnToken_);
  }
  watched_ = avatar;
  if (!avatar) return;
  deathToken_ = character::CharacterEvents::Register(
      *avatar, character::events::OnDeath,
      [this](Vector3, Vector3, GameObject*) { ++tally_.deaths; });
  respawnToken_ = character::CharacterEvents::Register(
      *avatar, character::events::OnRespawn, [this](Vector3, Quaternion) { ++tally_.respawns; });
}

double BotBrain::Now() const {
  return app_.Time().time;
}

void BotBrain::Note(std::string what) {
  if (errors_.size() < MaxErrors &&
      std::find(errors_.begin(), errors_.end(), what) == errors_.end())
    errors_.push_back(what);
  problem_ = std::move(what);
}

void BotBrain::Fail(std::string why) {
  Note(std::move(why));
  phase_ = BotPhase::Failed;
}

void BotBrain::Think() {
  App::Scope scope(app_);
  hands_.Think();
  if (phase_ == BotPhase::Failed) return;
  WatchRoom();
  if (phase_ == BotPhase::Failed) return;
  if (phase_ == BotPhase::Menu) {
    WorkMenu();
    return;
  }
  if (reachedLevel_ && app_.scenes().GetActiveScene().handle != sceneHandle_) NextLevel();
  Observe();
  if (phase_ == BotPhase::Playing) Walk();
}

// The master loaded the next level for the room: the bot waits to be placed in it again,
// and what it knew of the last one is gone.
void BotBrain::NextLevel() {
  sceneHandle_ = app_.scenes().GetActiveScene().handle;
  phase_ = BotPhase::Waiting;
  chores_.Reset();
  tasks_.reset();
  goals_.clear();
  path_.ClearCorners();
  walkingTo_.reset();
  wayPointsOnly_ = false;
  hasLastPosition_ = false;
  heading_ = {};
}

// Until the level, a connection that ends or a refused room leaves the menu waiting
// for ever: the bot gives up. In the level it only notes it.
void BotBrain::WatchRoom() {
  for (RoomWatch::News& news : watch_->Take()) {
    serverFull_ = serverFull_ || news.serverFull;
    if (news.stuck && !reachedLevel_)
      Fail(std::move(news.what));
    else
      Note(std::move(news.what));
  }
}

// The start menu fetches its remote configuration as it opens; a player waits for the
// menu to come up, and the bot waits for the fetch to end (applied or failed), within a
// limit.
bool BotBrain::MenuSettled() const {
  auto* gm = app_.FindObjectOfType<core::GameManager>();
  if (gm && gm->IsRemoteConfigInitialized) return true;
  auto* initializer = app_.FindObjectOfType<core::RemoteConfigInitializer>();
  if (!initializer) return true;
  using remoteconfig::DependencyStatus;
  if (initializer->dependencyStatus != DependencyStatus::UnavailableUnspecified &&
      initializer->dependencyStatus != DependencyStatus::Available)
    return true;
  if (app_.Service<remoteconfig::RemoteConfig>().Info().lastFetchStatus ==
      remoteconfig::FetchStatus::Failure)
    return true;
  return Now() >= ConfigurationLimit;
}

std::string BotBrain::configuration() const {
  auto* gm = app_.FindObjectOfType<core::GameManager>();
  if (gm && gm->IsRemoteConfigInitialized)
    return gm->_isAccessible ? "applied"
                             : "applied, but it does not grant online access (IsAccessible is "
                               "false)";
  remoteconfig::ConfigInfo info = app_.Service<remoteconfig::RemoteConfig>().Info();
  switch (info.lastFetchStatus) {
    case remoteconfig::FetchStatus::Failure:
      return "fetch failed: " + info.failureMessage;
    case remoteconfig::FetchStatus::Pending:
      return "fetch pending";
    case remoteconfig::FetchStatus::Success:
      return "fetched, not applied yet";
    case remoteconfig::FetchStatus::NoFetchYet:
      break;
  }
  return menuFetches_ ? "not fetched"
                      : "not fetched: the start menu has no RemoteConfigInitializer";
}

std::string BotBrain::WhyOffline() const {
  if (!core::preferences::AccessGranted.Load(app_.prefs()))
    return "online access was never granted";
  if (serverFull_) return "the room server was full";
  return "online access is granted, yet the game chose the offline room";
}

void BotBrain::WorkMenu() {
  if (Now() < nextActionAt_ || (nextStep_ == 0 && !MenuSettled())) return;
  ui::DriverResult done = steps_[nextStep_]();
  nextActionAt_ = Now() + settings_.actionPause;
  if (!done) {
    if (++refusals_ >= MaxRefusals) Fail("the menu refused: " + done.error);
    return;
  }
  refusals_ = 0;
  if (repeatStep_) {
    repeatStep_ = false;
    return;
  }
  if (++nextStep_ == steps_.size()) {
    phase_ = BotPhase::Matchmaking;
    matchmakingSince_ = Now();
  }
}

// The level's button sits on one of the pages of the level menu; the next-page button
// turns to it when it is not on the page shown.
ui::DriverResult BotBrain::ChooseLevel() {
  const MenuRoute& r = settings_.route;
  std::string button = "/Level_" + std::to_string(settings_.level);
  for (int page = 1; page <= 16; ++page) {
    std::string path = r.levelMenu + "/LevelPanel_" + std::to_string(page) + button;
    GameObject* found = driver_.FindObject(path);
    if (!found) continue;
    if (found->activeInHierarchy()) return driver_.Click(path);
    repeatStep_ = true;  // the level's button is on a later page
    return driver_.Click(r.nextLevelPageButton);
  }
  return ui::DriverResult::Fail("no button for level " + std::to_string(settings_.level));
}

world::ReferenceHolder* BotBrain::Holder() const {
  return LevelHolder(app_);
}

GameObject* BotBrain::Avatar() const {
  auto* holder = Holder();
  return holder ? holder->character.Get() : nullptr;
}

bool BotBrain::AvatarPosition(Vector3& out) const {
  GameObject* avatar = Avatar();
  if (!avatar) return false;
  out = avatar->transform().position();
  return true;
}

bool BotBrain::InWaitingArea(Vector3 p) const {
  auto* holder = Holder();
  if (!holder || !holder->WaitingArea) return false;
  Bounds b = holder->WaitingArea->bounds();
  Vector3 lo = b.Min(), hi = b.Max();
  // Feet may stand just below the box once the avatar has dropped to the floor.
  return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z && p.y >= lo.y - 2 && p.y <= hi.y;
}

// Read off the screen ten times a second, as an eye glances at it: the whole UI is a lot
// to read every frame.
bool BotBrain::CountShown() {
  if (Now() < countReadAt_) return countShown_;
  countReadAt_ = Now() + CountGlance;
  countShown_ = false;
  for (const auto& t : driver_.VisibleTexts())
    if (t.text.size() == 5 && t.text.rfind("00:0", 0) == 0) countShown_ = true;
  return countShown_;
}

void BotBrain::Observe() {
  GameObject* avatar = Avatar();
  if (!avatar) {
    if (reachedLevel_) return;
    if (phase_ != BotPhase::Matchmaking) {
      phase_ = BotPhase::Matchmaking;
      matchmakingSince_ = Now();
    }
    if (Now() - matchmakingSince_ >= MatchmakingLimit)
      Fail("no room and no level after " + std::to_string(static_cast<int>(MatchmakingLimit)) +
           " s of matchmaking (the room client is " +
           room::ClientStateName(room::RoomService::Of(app_).State()) + ")");
    return;
  }
  if (!sawRoom_) {
    sawRoom_ = true;
    if (room::RoomService::Of(app_).OfflineMode())
      Note("the game started offline: " + WhyOffline());
  }
  if (phase_ == BotPhase::Playing) return;
  Vector3 p = avatar->transform().position();
  if (InWaitingArea(p)) {
    phase_ = CountShown() ? BotPhase::Counting : BotPhase::Waiting;
    return;
  }
  if (CountShown()) return;  // the last second: the teleport has not happened yet
  phase_ = BotPhase::Playing;
  if (!reachedLevel_) levelReached_ = app_.scenes().GetActiveScene().name;
  reachedLevel_ = true;
  sceneHandle_ = app_.scenes().GetActiveScene().handle;
  arrivedAt_ = Now();
  tasks_ = std::make_unique<BotLevelTasks>(app_, hands_, chores_, settings_.spreadIndex,
                                           settings_.spreadCount);
  if (!avatar->GetComponent<player::AxisLocomotion>())
    avatar->AddComponent<player::AxisLocomotion>();
  PlanGoals();
}

void BotBrain::PlanGoals() {
  goals_.clear();
  Vector3 exit;
  if (BotLevelTasks::WayOut(app_, exit)) goals_.push_back(exit);
  firstWayPoint_ = goals_.size();
  std::vector<Vector3> wayPoints;
  if (auto* holder = Holder())
    for (const auto& w : holder->wayPoints)
      if (w) wayPoints.push_back(w->transform().position());
  if (!wayPoints.empty() && settings_.spreadCount > 1) {
    size_t first = wayPoints.size() * static_cast<size_t>(settings_.spreadIndex) /
                   static_cast<size_t>(settings_.spreadCount);
    std::rotate(wayPoints.begin(), wayPoints.begin() + static_cast<long>(first % wayPoints.size()),
                wayPoints.end());
  }
  goals_.insert(goals_.end(), wayPoints.begin(), wayPoints.end());
  goal_ = 0;
  replanAt_ = 0;
}

bool BotBrain::PlanPath(Vector3 from, Vector3 to) {
  auto& nav = app_.Service<nav::NavigationWorld>();
  nav::NavMeshHit start, end;
  path_.ClearCorners();
  corner_ = 0;
  walkingTo_ = to;
  if (!nav.SamplePosition(from, GoalSnap, start) || !nav.SamplePosition(to, GoalSnap, end))
    return false;
  return nav.CalculatePath(start.position, end.position, path_,
                           nav::NavigationWorld::PathFor::Walkers) &&
         path_.status == nav::NavMeshPathStatus::PathComplete;
}

// The stick pushed so that the avatar moves along a world direction: the axes are the
// avatar's own right and forward.
void BotBrain::Push(Vector3 direction) {
  auto& input = app_.Service<input::Input>();
  input.RegisterAxis(player::AxisLocomotion::HorizontalAxis);
  input.RegisterAxis(player::AxisLocomotion::VerticalAxis);
  float h = 0, v = 0;
  if (GameObject* avatar = Avatar(); avatar && Vector3::Dot(direction, direction) > 1e-6f) {
    Vector3 flat = Vector3{direction.x, 0, direction.z}.Normalized();
    const Transform& t = avatar->transform();
    h = Vector3::Dot(flat, t.right()) * settings_.walkInput;
    v = Vector3::Dot(flat, t.forward()) * settings_.walkInput;
  }
  input.SetAxis(player::AxisLocomotion::HorizontalAxis, h);
  input.SetAxis(player::AxisLocomotion::VerticalAxis, v);
}

void BotBrain::Walk() {
  GameObject* avatar = Avatar();
  WatchAvatar(avatar);
  if (!avatar) {
    Push({});
    return;
  }
  Vector3 p = avatar->transform().position();
  if (hasLastPosition_) walked_ += FlatDistance(p, lastPosition_);
  lastPosition_ = p;
  hasLastPosition_ = true;
  if (!arrivalView_.taken && Now() - arrivedAt_ >= ArrivalLook) arrivalView_ = ViewNow();
  auto nextGoal = [this] {
    if (goals_.empty()) return;
    ++goal_;
    if (goal_ >= goals_.size()) goal_ = std::min(firstWayPoint_, goals_.size() - 1);
    if (goal_ < firstWayPoint_ && wayPointsOnly_) goal_ = firstWayPoint_;
    replanAt_ = 0;
    stuck_ = 0;
  };
  chores_.Think(p, heading_);
  danger_.Think(p);
  tasks_->Think(p);
  if (chores_.TakeWayBlocked()) nextGoal();
  if (chores_.Holding()) {
    Push({});
    progressCheckAt_ = Now() + ProgressSeconds;  // standing still on purpose
    lastProgressAt_ = p;
    return;
  }
  const bool fleeing = danger_.Fleeing();
  std::optional<Vector3> errand = fleeing ? danger_.Destination() : chores_.Destination();
  // What the level asks comes before the way points; the bot stays where it was sent.
  std::optional<LevelGoal> asked = errand || fleeing ? std::nullopt : tasks_->Goal();
  const bool there = asked && FlatDistance(p, asked->at) <= asked->reach;
  if (there && !atAsked_) ++reached_;
  atAsked_ = there;
  if (there) {
    Push({});
    return;
  }
  if (asked) errand = asked->at;
  auto giveUp = [&] { asked ? tasks_->GiveUp() : chores_.GiveUp(); };
  if (!errand && goals_.empty()) {
    Push({});
    return;
  }
  if (!errand && FlatDistance(p, goals_[goal_]) <= settings_.arriveDistance) {
    ++reached_;
    if (goal_ < firstWayPoint_) wayPointsOnly_ = true;
    if (firstWayPoint_ >= goals_.size()) {  // an exit and no way points: stay there
      goals_.clear();
      heading_ = {};
      Push({});
      return;
    }
    nextGoal();
  }
  Vector3 target = errand ? *errand : goals_[goal_];
  if (!walkingTo_ || Vector3::Distance(*walkingTo_, target) > 0.5f) replanAt_ = 0;
  if (Now() >= progressCheckAt_) {
    stuck_ = FlatDistance(p, lastProgressAt_) < MinProgress ? stuck_ + 1 : 0;
    lastProgressAt_ = p;
    progressCheckAt_ = Now() + ProgressSeconds;
    if (stuck_ > 0) {
      replanAt_ = 0;
      sidestepUntil_ = Now() + SidestepSeconds;
      sidestepLeft_ = !sidestepLeft_;
    }
    if (stuck_ >= StuckLimit) {
      if (errand) {
        giveUp();
        stuck_ = 0;
      } else {
        nextGoal();
      }
      replanAt_ = 0;
    }
  }
  if (Now() >= replanAt_) {
    replanAt_ = Now() + ReplanSeconds;
    if (!PlanPath(p, target)) {
      if (errand) {
        giveUp();
      } else {
        Note("no path to goal " + std::to_string(goal_));
        nextGoal();
      }
      Push({});
      return;
    }
  }
  while (corner_ < path_.corners.size() && FlatDistance(p, path_.corners[corner_]) < CornerReach)
    ++corner_;
  Vector3 ahead = (corner_ < path_.corners.size() ? path_.corners[corner_] : target) - p;
  if (!danger_.Turning()) LookAhead(p, ahead);
  if (Now() < sidestepUntil_) {
    Vector3 flat = Vector3{ahead.x, 0, ahead.z}.Normalized();
    Vector3 aside = sidestepLeft_ ? Vector3{-flat.z, 0, flat.x} : Vector3{flat.z, 0, -flat.x};
    ahead = aside - flat * 0.5f;
  }
  heading_ = ahead;
  Push(ahead);
}

// A walking player looks where it goes, level, so that what stands in the way is what
// the view shows.
void BotBrain::LookAhead(Vector3 feet, Vector3 ahead) {
  Vector3 flat{ahead.x, 0, ahead.z};
  if (flat.Magnitude() < 0.05f) return;
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return;
  hands_.LookAt(Vector3{feet.x, eye.y, feet.z} + flat.Normalized() * 10.0f, LookSlack);
}

}  // namespace egress::bots
