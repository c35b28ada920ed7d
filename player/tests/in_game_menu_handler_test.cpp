// The local player's display: stone counter, danger marker, damage overlay, hide menu,
// panels, breath and look sensitivity, on one device with the avatar in the scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/AttributeManager.h"
#include "platform/character/CameraController.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"
#include "player/InGameMenuHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::player {
namespace {

using egress::testing::TempDir;
using egress::testing::TestOptions;

// The position is the centre of the monster; LevelWith gives it a collider of radius 0.5, so its
// surface comes half a unit nearer to the player than the position says.
struct Enemy {
  Vector3 position;
};

// A level with the display's pieces and the player's avatar at the origin; enemies are
// spheres on the layer "Enemy". The stone box starts as given.
std::string LevelWith(const std::vector<Enemy>& enemies, bool stoneBoxActive) {
  std::string monsters;
  // Monsters are named by index, Enemy0, Enemy1 and so on, which lets a test find one again by
  // name. Commas go between entries only; the one that parts the whole list from Player is added
  // at the end, and only when there are monsters, so the JSON stays valid with none.
  for (size_t i = 0; i < enemies.size(); ++i) {
    const Vector3& p = enemies[i].position;
    monsters += std::string(i ? "," : "") + R"({"name": "Enemy)" + std::to_string(i) +
                R"(", "layer": "Enemy", "position": [)" + std::to_string(p.x) + "," +
                std::to_string(p.y) + "," + std::to_string(p.z) +
                R"(], "components": [{"type": "SphereCollider", "radius": 0.5}]})";
  }
  // The paths handed to the components must match the names in the children lists, and the tests
  // look objects up by the same paths, so renaming an object here means changing all three.
  return std::string(R"({"scene": "Level0", "objects": [
  {"name": "Registry", "components": [{"type": "ReferenceHolder",
    "stoneText": "Hud/StoneBox/StoneCounter/StoneText", "hideMenu": "Hud/HideMenu",
    "weaponUI": "Hud/WeaponUI", "stoneUI": "Hud/StoneUI", "GameOverUi": "Hud/GameOverUi",
    "_dangerIndicator": "Hud/Danger"}]},
  {"name": "Camera", "components": [{"type": "CameraController"}]},
  {"name": "Hud", "children": [
    {"name": "StoneBox", "active": )") +
         (stoneBoxActive ? "true" : "false") + R"(, "children": [{"name": "StoneCounter",
      "children": [{"name": "StoneText", "components": [{"type": "Text", "text": "0"}]}]}]},
    {"name": "HideMenu", "active": false}, {"name": "WeaponUI", "active": false},
    {"name": "StoneUI"}, {"name": "GameOverUi", "active": false},
    {"name": "Danger", "components": [{"type": "DangerIndicator", "bloodOverlay": "Hud/Danger/Blood",
       "damageOverlay": "Hud/Danger/Damage"}, {"type": "AudioSource", "clip": "Danger"}],
     "children": [{"name": "Blood", "active": false}, {"name": "Damage", "active": false}]}]},
  {"name": "Player", "tag": "Player", "components": [{"type": "NetworkView", "viewId": 5},
    {"type": "AttributeManager", "attributes": [{"name": "Stamina", "value": 100,
      "minValue": 0, "maxValue": 100}]},
    {"type": "SpeedChange", "attributeName": "Stamina", "attributeConsumption": 0},
    {"type": "InGameMenuHandler", "nameDisplayText": "Player/NameTag/NameText",
     "breath": "Player/Breath"}],
   "children": [{"name": "NameTag", "children": [{"name": "NameText",
                   "components": [{"type": "Text", "text": "player"}]}]},
                {"name": "Breath", "components": [{"type": "AudioSource", "clip": "Breath"}]}]})" +
         (monsters.empty() ? "" : ",") + monsters + "]}";
}

class InGameMenu : public ::testing::Test {
 protected:
  // Declared before app and so destroyed after it, because the app is set up on this directory.
  TempDir dir;
  std::unique_ptr<App> app;

  void Start(const std::vector<Enemy>& enemies = {}, int junkNo = 0, bool stoneBoxActive = true) {
    dir.Write("levels/build_list.json", R"({"scenes": ["Level0"]})");
    dir.Write("levels/Level0.json", LevelWith(enemies, stoneBoxActive));
    app = std::make_unique<App>(TestOptions(dir));
    app->log().StartCapture();
    App::Scope scope(*app);
    // Settings and stone count go in before the level loads, so the display finds them when it
    // starts and the first frame can already be checked.
    core::preferences::SensVal.Save(app->prefs(), 0.75f);
    core::preferences::Coins.Save(app->prefs(), 240);
    core::GameManager::Instance()->junkNo = junkNo;
    ASSERT_TRUE(app->scenes().LoadScene("Level0"))
        << ::testing::PrintToString(app->log().Captured());
    app->Step(0.016);
  }
  // The step is fixed at 50 ms and the sum of steps is rounded, so a run can take one step more
  // than asked. Checks close to a deadline have to leave room for that.
  void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.05)
      app->Step(0.05);
  }
  // Inactive objects too: below an active top object.
  GameObject& Object(const std::string& path) {
    // Only the first slash splits the path: "Hud/StoneBox/StoneCounter" looks up the top object
    // "Hud", then "StoneBox/StoneCounter" below its transform. A path without a slash is the top
    // object itself.
    size_t slash = path.find('/');
    GameObject* top = app->Find(path.substr(0, slash));
    Transform* at = top && slash != std::string::npos
                        ? top->transform().Find(path.substr(slash + 1))
                    : top ? &top->transform()
                          : nullptr;
    EXPECT_NE(at, nullptr) << path;
    return at->gameObject();
  }
  // This reads the object's own switch, not its parents', so a child can count as shown while the
  // object above it is hidden.
  bool Shown(const std::string& path) { return Object(path).activeSelf(); }
  InGameMenuHandler& Handler() { return *Object("Player").GetComponent<InGameMenuHandler>(); }
  std::string StoneText() {
    return Object("Hud/StoneBox/StoneCounter/StoneText").GetComponent<ui::Text>()->text;
  }
  // Instance() without an argument works on the app in scope. The scope ends on return, but the
  // reference stays usable as long as the manager lives.
  core::GameManager& Game() {
    App::Scope scope(*app);
    return *core::GameManager::Instance();
  }
};

struct StoneCase {
  const char* name;
  int junkNo;
  bool boxShown;
  const char* text;  // what the counter reads
};

class StoneCounter : public InGameMenu, public ::testing::WithParamInterface<StoneCase> {};

// Drawn on the first frame, whatever the count: eleven stones in hand show at once.
TEST_P(StoneCounter, IsRightOnTheFirstFrame) {
  const StoneCase& c = GetParam();
  // The box starts in the opposite state to the expected one, so the case passes only if the
  // display really switches it.
  Start({}, c.junkNo, !c.boxShown);
  EXPECT_EQ(Shown("Hud/StoneBox"), c.boxShown);
  EXPECT_EQ(StoneText(), c.text);
}

// With no stones the box is hidden and the "0" is simply the text the level starts with. 1000 and
// 1001 sit on either side of the limit above which the counter shows the infinity sign instead of
// digits.
INSTANTIATE_TEST_SUITE_P(Counts, StoneCounter,
                         ::testing::Values(StoneCase{"None", 0, false, "0"},
                                           StoneCase{"Eleven", 11, true, "11"},
                                           StoneCase{"One", 1, true, "1"},
                                           StoneCase{"Thousand", 1000, true, "1000"},
                                           StoneCase{"Endless", 1001, true, "\u221E"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(InGameMenu, TheCounterFollowsTheStonesInHandAndKeepsItsLastDigitsWhenEmpty) {
  Start({}, 3);
  Game().junkNo = 2;
  app->Step(0.016);
  EXPECT_EQ(StoneText(), "2");
  // The cache matches the count on the counter after a redraw.
  EXPECT_EQ(Handler().stoneCache, 2);
  Game().junkNo = 0;
  app->Step(0.016);
  EXPECT_FALSE(Shown("Hud/StoneBox"));
  EXPECT_EQ(StoneText(), "2");
}

// A banned player's push-to-talk key does nothing, and in that frame the counter waits.
TEST_F(InGameMenu, ABannedPlayersTalkKeyHoldsTheCounterForAFrame) {
  Start({}, 3);
  Game().IsBanned = true;
  // The count changes in the same frame as the key press, so a counter still at 3 shows that this
  // frame skipped the redraw; the frame after the release catches up to 7.
  Game().junkNo = 7;
  app->Service<input::Input>().PressKey(input::KeyCode::P);
  app->Step(0.016);
  EXPECT_TRUE(app->log().Contains("p"));
  EXPECT_EQ(StoneText(), "3");
  app->Service<input::Input>().ReleaseKey(input::KeyCode::P);
  app->Step(0.016);
  EXPECT_EQ(StoneText(), "7");
}

struct DangerCase {
  const char* name;
  std::vector<Enemy> enemies;
  bool danger;
};

class DangerMarker : public InGameMenu, public ::testing::WithParamInterface<DangerCase> {};

TEST_P(DangerMarker, IsOnWhileAnyMonsterNearbyIsOnThePlayersFloor) {
  Start(GetParam().enemies);
  // Start has already run 0.016 s, so the clock stands at about 1.92 s, or 1.97 s with an extra
  // step, still short of the search at 2 s. The next 0.3 s takes it past 2.2 s.
  RunFor(1.9);
  EXPECT_FALSE(Shown("Hud/Danger/Blood")) << "the first search is 2 s after start";
  RunFor(0.3);
  EXPECT_EQ(Shown("Hud/Danger/Blood"), GetParam().danger);
  EXPECT_EQ(Object("Hud/Danger").GetComponent<AudioSource>()->isPlaying(), GetParam().danger);
}

// A monster 2.9 above still counts as on the player's floor, one 4 below does not. At 10.8 the
// collider's nearest point is 10.3 away, out of reach. The two mixed cases swap the order of the
// same monsters, so that one on another floor cannot mask one beside the player, whichever is
// listed first.
INSTANTIATE_TEST_SUITE_P(
    Monsters, DangerMarker,
    ::testing::Values(DangerCase{"None", {}, false}, DangerCase{"Beside", {{{3, 0, 0}}}, true},
                      DangerCase{"JustAbove", {{{1, 2.9f, 0}}}, true},
                      DangerCase{"FloorBelowOnly", {{{2, -4, 0}}}, false},
                      DangerCase{"OutOfReach", {{{10.8f, 0, 0}}}, false},
                      DangerCase{"BesideThenBelow", {{{3, 0, 0}}, {{2, -4, 0}}}, true},
                      DangerCase{"BelowThenBeside", {{{2, -4, 0}}, {{3, 0, 0}}}, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(InGameMenu, TheMarkerGoesOffWhenTheMonsterLeaves) {
  Start({{{3, 0, 0}}});
  RunFor(2.2);
  ASSERT_TRUE(Shown("Hud/Danger/Blood"));
  // The new place is about 5.8 from the player, well inside the 10.3 that is out of reach, so it
  // is the floor and not the distance that ends the danger.
  Object("Enemy0").transform().set_position({3, -5, 0});
  RunFor(1.0);
  EXPECT_FALSE(Shown("Hud/Danger/Blood"));
  EXPECT_FALSE(Object("Hud/Danger").GetComponent<AudioSource>()->isPlaying());
}

TEST_F(InGameMenu, PanelsOverlaysAndMenusSwitchAsCalled) {
  Start();
  InGameMenuHandler& h = Handler();
  h.DisplayHideMenu();
  EXPECT_TRUE(Shown("Hud/HideMenu"));
  h.HideHideMenu();
  EXPECT_FALSE(Shown("Hud/HideMenu"));
  h.WeaponPickedUp(true);
  EXPECT_TRUE(Shown("Hud/WeaponUI"));
  EXPECT_FALSE(Shown("Hud/StoneUI"));
  h.WeaponPickedUp(false);
  EXPECT_FALSE(Shown("Hud/WeaponUI"));
  EXPECT_TRUE(Shown("Hud/StoneUI"));
  h.ShowOrHideBloodScreen(true);
  EXPECT_TRUE(Shown("Hud/Danger/Damage"));
  EXPECT_FALSE(Shown("Hud/Danger/Blood")) << "the damage overlay is not the danger marker";
  h.ShowOrHideBloodScreen(false);
  EXPECT_FALSE(Shown("Hud/Danger/Damage"));
  h.GameOver();
  EXPECT_TRUE(Shown("Hud/GameOverUi"));
  // The 240 coins are the ones Start saved to the preferences before loading the level.
  EXPECT_EQ(h.Coins, 240);
}

TEST_F(InGameMenu, TheOwnNameTagIsHiddenAndTheLookSensitivityComesFromTheSetting) {
  Start();
  EXPECT_FALSE(Shown("Player/NameTag"));
  // Start saved a sensitivity of 0.75, which reaches the camera as 3.0, four times the setting.
  EXPECT_FLOAT_EQ(
      Object("Camera").GetComponent<character::CameraController>()->lookSensitivityMultiplier,
      3.0f);
  App::Scope scope(*app);
  auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
  ASSERT_NE(holder, nullptr);
  // The level's registry entry names no character, so this link is made at run time, once the
  // player's display has started.
  EXPECT_EQ(holder->character.Get(), &Object("Player"));
  // This call switches the text object inside the tag, not the tag itself, hence the longer path
  // in the checks.
  Handler().EnableDisableName(false);
  EXPECT_FALSE(Shown("Player/NameTag/NameText"));
  Handler().EnableDisableName(true);
  EXPECT_TRUE(Shown("Player/NameTag/NameText"));
}

// Out of breath after a sprint that left little stamina; sprinting again stops the sound.
TEST_F(InGameMenu, ASprintThatEndsWithLittleStaminaLeavesThePlayerOutOfBreath) {
  Start();
  // The level sets the sprint's stamina consumption to 0, so stamina changes only where the test
  // sets it.
  auto& sprint = *Object("Player").GetComponent<character::SpeedChange>();
  auto& stamina =
      *Object("Player").GetComponent<character::AttributeManager>()->GetAttribute("Stamina");
  auto& breath = *Object("Player/Breath").GetComponent<AudioSource>();
  ASSERT_TRUE(sprint.StartAbility());
  // The values 7 and 5 lie on either side of the threshold. No frame is stepped between stopping
  // the sprint and the check, so the sound has to be decided within the stop itself.
  stamina.SetValue(7);
  sprint.StopAbility();
  EXPECT_FALSE(breath.isPlaying()) << "7 is above the threshold";
  ASSERT_TRUE(sprint.StartAbility());
  stamina.SetValue(5);
  sprint.StopAbility();
  EXPECT_TRUE(breath.isPlaying());
  // Stamina is still 5 here, so it is the new sprint that silences the breath, not a recovery.
  ASSERT_TRUE(sprint.StartAbility());
  EXPECT_FALSE(breath.isPlaying());
}

}  // namespace
}  // namespace egress::player
