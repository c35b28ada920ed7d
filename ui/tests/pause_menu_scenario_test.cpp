// The shipped pause menu of "Level0": music volume and look sensitivity kept in the
// preference store and read back when the next level starts, "Main menu" back to a start
// menu that starts another game, the revival 2 s after a death, and the player-controlled
// enemies counted down by players leaving at the same moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/CameraController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "ui/GameMenuHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::menu {
namespace {

using net::testing::GameScenario;

constexpr const char* Pause = "Hud/Canvas/PausePanel";
constexpr const char* Volume = "Hud/Canvas/PausePanel/VolumeSlider";
constexpr const char* Sens = "Hud/Canvas/PausePanel/SensSlider";

// Runs the shipped levels on simulated devices, with the start menu replaced by the test kit's
// own. The helpers enter a device's App::Scope where they act on its objects and leave it before
// the scenario runs on.
class PauseMenu : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Written after the copy, because the copy overwrites existing files and could put a shipped
    // start menu back in its place.
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }

  // Through the start menu into the private room `room`, which plays "Level0".
  bool StartGame(GameScenario::Device& d, const std::string& room) {
    {
      App::Scope scope(*d.app);
      // The room's name goes into the menu's text before JoinPrivateRoom is called, as that call
      // takes no name itself.
      d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = room;
      auto& menu = *d.app->FindObjectOfType<net::ConnectionHandler>();
      menu.InitConnection(false, d.name);
      menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf("Level0", 0));
      menu.JoinPrivateRoom();
    }
    return game.RunUntil([&] { return GameScenario::InLevel(d, "Level0"); }, 15);
  }
  // An object of the display, shown or not.
  static GameObject* At(GameScenario::Device& d, const std::string& path) {
    GameObject* object = ui::UiDriver(*d.app).FindObject(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  static float SliderValue(GameScenario::Device& d, const char* path) {
    GameObject* object = At(d, path);
    auto* slider = object ? object->GetComponent<ui::Slider>() : nullptr;
    // A missing object or slider gives -1, which lies outside the values tested here, so the
    // comparison fails instead of the test crashing.
    return slider ? slider->value() : -1;
  }
  // Instance() is called without an app here, so the device's scope has to be entered first.
  static world::ReferenceHolder& Holder(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    return *core::GameManager::Instance()->ReferenceHolder.Get();
  }
  static float Look(GameScenario::Device& d) {
    return d.app->FindObjectOfType<character::CameraController>()->lookSensitivityMultiplier;
  }
  void Click(GameScenario::Device& d, const std::string& path) {
    App::Scope scope(*d.app);
    EXPECT_TRUE(ui::UiDriver(*d.app).Click(path)) << path;
    // Gives the click's effects time to happen before the caller checks them.
    game.RunFor(0.1);
  }
};

TEST_F(PauseMenu, SettingsAreStoredAndReadBackAndMainMenuLeadsToAnotherGame) {
  GameScenario::Device& d = game.JoinPrivate("a", "first", "Level0");
  ASSERT_TRUE(GameScenario::InLevel(d, "Level0"));
  // A fresh install: the sensitivity is stored at once, the defaults apply.
  EXPECT_TRUE(core::preferences::SensVal.Exists(d.app->prefs()));
  // The fallback of -1 tells a stored value from a missing one: 0.5 can only come from the store.
  EXPECT_FLOAT_EQ(core::preferences::SensVal.Load(d.app->prefs(), -1), 0.5f);
  // The stored 0.5 times SensitivityScale, 4, gives 2.0.
  EXPECT_FLOAT_EQ(Look(d), 2.0f);
  EXPECT_FLOAT_EQ(Holder(d).musicSrc->volume, 0.7f);
  EXPECT_FLOAT_EQ(SliderValue(d, Volume), 0.7f);

  Click(d, "Hud/Canvas/PauseButton");
  ASSERT_TRUE(At(d, Pause) && At(d, Pause)->activeSelf());
  {
    App::Scope scope(*d.app);
    EXPECT_TRUE(ui::UiDriver(*d.app).SetSlider(Volume, 0.3f));
    EXPECT_TRUE(ui::UiDriver(*d.app).SetSlider(Sens, 0.8f));
  }
  // The volume is checked while the panel is still open, as it acts at once; the look is checked
  // only after the panel is closed.
  EXPECT_FLOAT_EQ(Holder(d).musicSrc->volume, 0.3f);
  Click(d, std::string(Pause) + "/ResumeButton");
  EXPECT_FALSE(At(d, Pause)->activeSelf());
  EXPECT_FLOAT_EQ(Look(d), 3.2f) << "the accepted sensitivity is applied, times 4";
  EXPECT_FLOAT_EQ(core::preferences::MusicVolume.Load(d.app->prefs()), 0.3f);
  EXPECT_FLOAT_EQ(core::preferences::SensVal.Load(d.app->prefs()), 0.8f);

  Click(d, "Hud/Canvas/PauseButton");
  Click(d, std::string(Pause) + "/MainMenuButton");
  ASSERT_TRUE(
      game.RunUntil([&] { return d.app->scenes().GetActiveScene().name == "StartMenu"; }, 5));
  EXPECT_FALSE(d.Room().InRoom());
  EXPECT_TRUE(d.app->log().Contains("quit"));

  ASSERT_TRUE(StartGame(d, "second")) << "the start menu starts another game";
  EXPECT_EQ(d.Room().CurrentRoom()->name, "second");
  // The device keeps its preference store across the two games. The values 0.3 and 0.8 differ from
  // the defaults 0.7 and 0.5, so a level that did not read the store back would fail here.
  EXPECT_FLOAT_EQ(SliderValue(d, Volume), 0.3f);
  EXPECT_FLOAT_EQ(SliderValue(d, Sens), 0.8f);
  EXPECT_FLOAT_EQ(Holder(d).musicSrc->volume, 0.3f);
  EXPECT_FLOAT_EQ(Look(d), 3.2f);
}

TEST_F(PauseMenu, TheCaughtPlayerIsBroughtBackTwoSecondsLaterAtASpawnPoint) {
  GameScenario::Device& d = game.JoinPrivate("a", "revive", "Level0");
  ASSERT_TRUE(GameScenario::InLevel(d, "Level0"));
  game.RunFor(3);  // past the countdown of an offline-less private room, if any
  GameObject* character = Holder(d).character.Get();
  auto* gm = core::GameManager::Instance(*d.app);
  int before = gm->RespawnTimes;
  // Far from where the level put the character, so that standing in a spawn area at the end shows
  // that the revival moved it.
  Vector3 far(500, 1, 500);
  character->transform().set_position(far);
  ui::UiDriver screen(*d.app);
  const std::string dialog = "Hud/Canvas/TryAgainDialog";
  // The text is read as empty while the dialog is hidden, which is how this test tells shown from
  // hidden.
  EXPECT_EQ(screen.TextAt(dialog), "") << "the dialog shows before the catch";
  d.app->FindObjectOfType<GameMenuHandler>()->ShowTryAgainDialog();
  // The checks at 1.8 s and, 0.4 s later, at 2.2 s bracket the 2 s delay with 0.2 s to spare on
  // each side.
  game.RunFor(1.8);
  EXPECT_EQ(gm->RespawnTimes, before) << "not before 2 s";
  EXPECT_EQ(screen.TextAt(dialog), "You were caught") << "the try-again dialog shows meanwhile";
  game.RunFor(0.4);
  EXPECT_EQ(gm->RespawnTimes, before + 1);
  EXPECT_EQ(screen.TextAt(dialog), "") << "the dialog stays after the revival";
  // Back at a spawn point: in a spawn area, seen from above (the kit stands it on the floor).
  Vector3 at = character->transform().position();
  bool inArea = false;
  for (auto& area : Holder(d).SpawnAreas) {
    // The query point takes the height of the area's centre, so only x and z decide. Inside the
    // area the closest point is the query point itself and the distance is about 0; outside it is
    // the gap to the edge. The 0.01 allows for rounding.
    Vector3 closest = area->ClosestPoint(Vector3(at.x, area->bounds().center.y, at.z));
    inArea = inArea || Vector3::Distance(closest, Vector3(at.x, closest.y, at.z)) < 0.01f;
  }
  EXPECT_TRUE(inArea) << at.x << ", " << at.z;
}

// Players who play the monster, leaving at the same moment: each leave takes one off the
// room's "enemies", and none takes it below 0.
TEST_F(PauseMenu, LeaversAtTheSameMomentEachCountDownTheEnemies) {
  struct Case {
    int start;
    int left;
  };
  // Two players leave in both cases. From 2 the count goes to 1 and then 0; from 1 the first
  // leaver reaches 0 and the second must not make it -1.
  for (const Case& c : {Case{2, 0}, Case{1, 0}}) {
    SCOPED_TRACE("enemies " + std::to_string(c.start));
    // Each case gets a scenario of its own, so no room, device or count carries over from the case
    // before.
    GameScenario scenario;
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", scenario.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    scenario.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
    GameScenario::Device& a = scenario.JoinPrivate("a", "monsters", "Level0");
    GameScenario::Device& b = scenario.JoinPrivate("b", "monsters", "Level0");
    // The third player stays in the room, so its properties can still be read once the other two
    // are gone.
    GameScenario::Device& watcher = scenario.JoinPrivate("w", "monsters", "Level0");
    ASSERT_TRUE(GameScenario::InLevel(b, "Level0"));
    {
      App::Scope scope(*a.app);
      core::GameManager::Instance()->SetPropertyInt(c.start, net::roomkeys::Enemies);
    }
    // Lets the new count reach the other devices, so that both leavers start from the same value.
    scenario.RunFor(0.5);
    for (GameScenario::Device* d : {&a, &b})
      core::GameManager::Instance(*d->app)->IsEnemy = true;
    // Both calls are made before the scenario runs again, so neither device can have seen the
    // other's countdown when it starts to leave. Running the scenario between them would turn this
    // into two leaves in a row.
    for (GameScenario::Device* d : {&a, &b}) {
      App::Scope scope(*d->app);
      d->app->FindObjectOfType<GameMenuHandler>()->MainMenu();
    }
    // Longer than LeaveDelaySeconds, so both players are out and the watcher has the final count.
    scenario.RunFor(3);
    App::Scope scope(*watcher.app);
    EXPECT_EQ(core::GameManager::Instance()->GetRoomPropertyInt(net::roomkeys::Enemies), c.left);
    EXPECT_FALSE(a.Room().InRoom());
    EXPECT_FALSE(b.Room().InRoom());
  }
}

TEST(PauseMenuText, ItemNamesGainASpaceBeforeEachWord) {
  struct Case {
    std::string in, out;
  };
  // Every capital gets its own space, the first letter included, so "ESTrigger" splits into single
  // letters, while "kitty" has no capital and stays as it is. Text of spaces alone comes back
  // empty.
  for (const Case& c :
       {Case{"RedKey", " Red Key"}, Case{"IdCard", " Id Card"}, Case{"kitty", "kitty"},
        Case{"ESTrigger", " E S Trigger"}, Case{"", ""}, Case{"   ", ""}}) {
    EXPECT_EQ(GameMenuHandler::AddSpacesToSentence(c.in), c.out) << "'" << c.in << "'";
  }
}

TEST(PauseMenuText, TheInventoryListsFlagsAndCountsButNotTheMachines) {
  // Covers a flag that is set, a count above zero, a zero count, a cleared flag, and the two
  // machines, which stay out although their flags are true.
  room::Properties props{{"RedKey", room::Value(true)},    {"Fuse", room::Value(int32_t{2})},
                         {"Generator", room::Value(true)}, {"FuseBox", room::Value(true)},
                         {"Toy", room::Value(int32_t{0})}, {"CrowBar", room::Value(false)},
                         {"IdCard", room::Value(true)}};
  // Each entry begins with a line break, so the text starts with one. A flag's name is spaced out,
  // which gives " Red Key" its leading space; a count's name appears here without that space,
  // followed by its number. The zero "Toy" and the false "CrowBar" leave no line.
  EXPECT_EQ(GameMenuHandler::InventoryText(props), "\n Red Key\nFuse x2\n Id Card");
  // Without properties there is no entry and so no leading line break either.
  EXPECT_EQ(GameMenuHandler::InventoryText({}), "");
}

}  // namespace
}  // namespace egress::menu
