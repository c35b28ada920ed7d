#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bots/BotChores.h"
#include "bots/BotDanger.h"
#include "bots/BotHands.h"
#include "bots/BotTally.h"
#include "bots/MenuRoute.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavPath.h"
#include "platform/ui/UiDriver.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::world {
class ReferenceHolder;
}

namespace egress::bots {

// How far a bot has come on the road of an online game.
enum class BotPhase { Menu, Matchmaking, Waiting, Counting, Playing, Failed };
const char* BotPhaseName(BotPhase phase);

struct BotSettings {
  std::string name = "bot";
  int level = 9;  // the level number its level button passes
  MenuRoute route;
  // A room name: the bot types it and creates the room (createsRoom) or joins it, instead
  // of asking for a random room.
  std::string privateRoom;
  bool createsRoom = false;
  double startAfter = 0;      // seconds before its first menu action
  double actionPause = 0.25;  // seconds between two menu actions, as a hand needs
  float arriveDistance = 1.0f;
  float walkInput = 0.9f;  // how far the stick is pushed: walking, not running
  // Bots of one game walk the way points each from its own share of them on: this one
  // is `spreadIndex` of `spreadCount`.
  int spreadIndex = 0;
  int spreadCount = 1;
};

// A player on a device: it looks at the device (the menu, the texts on screen, the level
// through its camera, its own avatar, what the room service tells it) and acts only as a
// player can, by clicking menu and HUD buttons, typing, pushing the movement axes, turning
// the view and tapping the screen. It writes nothing a player could not. Once the start
// menu has its remote configuration (or has given up on it) it goes online through the
// menu, picks the level and asks for a random room (or types the name of a private one);
// in the level it waits out the countdown, then walks the nav mesh to the way out (the
// open exit, or the keypad, kitty or scanner a level is left at) and on between the way
// points, looking where it goes. On the way it runs errands (BotChores): doors in the way,
// keys, items and drawers in sight, a hiding spot when told to hide. When the game gets
// stuck on the way (no server, a refusal, a region the server does not serve) it gives up
// and says why. Think() once before each frame.
class BotLevelTasks;

class BotBrain {
 public:
  BotBrain(App& app, BotSettings settings);
  ~BotBrain();
  BotBrain(const BotBrain&) = delete;
  BotBrain& operator=(const BotBrain&) = delete;

  void Think();

  BotPhase phase() const { return phase_; }
  const std::string& name() const { return settings_.name; }
  // Placed in the level (out of the waiting area) at least once.
  bool reachedLevel() const { return reachedLevel_; }
  // Goals walked to: the way out, then way points.
  int positionsReached() const { return reached_; }
  // Metres its avatar has walked over the ground since it was placed in the level.
  float metresWalked() const { return walked_; }
  // The scene it was first placed in; "" before.
  const std::string& levelReached() const { return levelReached_; }
  // Why the bot stopped, for a failed one; the last thing that went wrong otherwise.
  const std::string& problem() const { return problem_; }
  // How the device's remote configuration went: "applied", "fetch failed: why", ...
  std::string configuration() const;
  // Everything that went wrong on the way, each once, in order.
  const std::vector<std::string>& errors() const { return errors_; }
  // The bot's avatar position, when it has one.
  bool AvatarPosition(Vector3& out) const;
  // What it did and what befell it in the level, as its device showed it.
  const BotTally& tally() const { return tally_; }
  // The level as the device showed it a second after the bot was placed in it, and now.
  const LevelView& arrivalView() const { return arrivalView_; }
  LevelView ViewNow() const { return BotChores::Look(app_); }
  // The scene (by its handle) it was last placed in; 0 before.
  int sceneHandle() const { return sceneHandle_; }
  // What the level it plays asks of it; null outside a level.
  const BotLevelTasks* levelTasks() const { return tasks_.get(); }
  // Go and hide in the nearest hiding spot (in the level; later otherwise).
  void TellToHide() { chores_.TellToHide(); }

  // A menu action that gets no answer within this long ends the bot's attempt.
  static constexpr double MatchmakingLimit = 60;
  // The longest the bot waits for the start menu's remote configuration.
  static constexpr double ConfigurationLimit = 15;

 private:
  class RoomWatch;
  using Action = std::function<ui::DriverResult()>;
  bool MenuSettled() const;
  std::string WhyOffline() const;
  void WorkMenu();
  void WatchRoom();
  void Note(std::string what);
  ui::DriverResult ChooseLevel();
  void Observe();
  void NextLevel();
  void Walk();
  void WatchAvatar(GameObject* avatar);
  void LookAhead(Vector3 feet, Vector3 ahead);
  void PlanGoals();
  bool PlanPath(Vector3 from, Vector3 to);
  void Push(Vector3 direction);
  void Fail(std::string why);
  world::ReferenceHolder* Holder() const;
  GameObject* Avatar() const;
  bool InWaitingArea(Vector3 p) const;
  bool CountShown();
  double Now() const;

  App& app_;
  BotSettings settings_;
  ui::UiDriver driver_;
  BotPhase phase_ = BotPhase::Menu;
  std::vector<Action> steps_;
  size_t nextStep_ = 0;
  int refusals_ = 0;
  bool repeatStep_ = false;  // the step did something on the way; it runs again
  double nextActionAt_ = 0;
  std::string problem_;
  std::vector<std::string> errors_;
  std::unique_ptr<RoomWatch> watch_;
  double matchmakingSince_ = 0;
  bool sawRoom_ = false;
  bool serverFull_ = false;   // told so on the way in: the game went offline
  bool menuFetches_ = false;  // the start menu carries the remote configuration's fetcher
  bool reachedLevel_ = false;
  std::string levelReached_;
  int sceneHandle_ = 0;  // of the level it was last placed in
  double countReadAt_ = 0;
  bool countShown_ = false;

  // Walking.
  std::vector<Vector3> goals_;  // the way out (when the level shows one), then way points
  size_t goal_ = 0;
  bool wayPointsOnly_ = false;  // once the exit is reached: only the way points
  size_t firstWayPoint_ = 0;
  nav::NavMeshPath path_;
  size_t corner_ = 0;
  double replanAt_ = 0;
  Vector3 lastProgressAt_;
  double progressCheckAt_ = 0;
  int stuck_ = 0;
  double sidestepUntil_ = 0;
  bool sidestepLeft_ = false;
  int reached_ = 0;
  bool atAsked_ = false;  // standing where the level sent it
  float walked_ = 0;
  bool hasLastPosition_ = false;
  Vector3 lastPosition_;
  std::optional<Vector3> walkingTo_;  // the point the path was planned to
  Vector3 heading_;                   // where it pushed the stick last

  // Hands and errands.
  BotHands hands_;
  BotTally tally_;
  BotChores chores_;
  BotDanger danger_;
  std::unique_ptr<BotLevelTasks> tasks_;
  LevelView arrivalView_;
  double arrivedAt_ = 0;
  Ref<GameObject> watched_;  // the avatar whose notifications are counted
  uint64_t deathToken_ = 0, respawnToken_ = 0;
  bool wasCaught_ = false;
  int trapHitsSeen_ = 0;
};

}  // namespace egress::bots
