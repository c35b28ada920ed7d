/*
 * Runs a ReferenceHolder inside a whole App on a small level written to a temporary directory, and
 * checks where it puts players, how long its notification line stays, how it counts complaints and
 * which level number ends up in the room. SetUpWith builds the app, JoinOfflineRoom puts it in a
 * room with chosen properties, and Load then brings in the level. The room comes before the level
 * because the start area and the level number depend on the room's properties.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/RoomKeys.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/BoxCollider.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"
#include "world/ReferenceHolder.h"

namespace egress::world {
namespace {

using testing::TempDir;
using testing::TestOptions;

// A level with two spawn areas (the second turned 45 degrees about y), a waiting area and
// a notification line; "Other" is the same level under another name.
constexpr const char* LevelText = R"({"scene": "%s", "objects": [
  {"name": "Registry", "components": [{"type": "ReferenceHolder",
    "SpawnAreas": ["Areas/First", "Areas/Turned"], "WaitingArea": "Areas/Waiting",
    "EnemyRespawnArea": ["Areas/First"], "NotiText": "Hud/Noti"}]},
  {"name": "Areas", "children": [
    {"name": "First", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}]},
    {"name": "Turned", "position": [50, 1, 50], "rotation": [0, 45, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, 2]}]},
    {"name": "Waiting", "position": [-30, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]}]}
  ]},
  {"name": "Hud", "children": [{"name": "Noti", "active": false, "components": [{"type": "Text"}]}]}
]})";

// LevelText serves as a printf format, so its one %s takes the scene name and any other percent
// sign added to the JSON would be read as a conversion. Text beyond 4095 characters would be cut
// off.
std::string Level(const char* name) {
  char text[4096];
  std::snprintf(text, sizeof text, LevelText, name);
  return text;
}

class ReferenceHolderTest : public ::testing::Test {
 protected:
  // Declared before the app so that it is destroyed after it: the directory outlives the app that
  // reads from it.
  TempDir dir;
  std::unique_ptr<App> app;
  room::RoomService* service = nullptr;

  void SetUp() override { SetUpWith(GameTable()); }

  // The game's level table, or the same with one piece replaced.
  static std::string GameTable(const std::string& piece = "", const std::string& replacement = "") {
    std::string text = egress::testing::SourceFile("levels/levels.json");
    if (piece.empty()) return text;
    // Only the first match is replaced. A piece no longer found in the table fails the test here,
    // so a reformatted table can't quietly be tested unchanged.
    size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    return at == std::string::npos ? text : text.replace(at, piece.size(), replacement);
  }

  // May be called again within a test: the files are overwritten and a new app takes the old one's
  // place. Pointers and references into the earlier app must not be used after that.
  void SetUpWith(const std::string& levelTable) {
    dir.Write("levels/levels.json", levelTable);
    dir.Write("levels/build_list.json", R"({"scenes": ["StartMenu", "Level0", "Other"]})");
    dir.Write("levels/StartMenu.json", R"({"scene": "StartMenu", "objects": []})");
    dir.Write("levels/Level0.json", Level("Level0"));
    dir.Write("levels/Other.json", Level("Other"));
    AppOptions o = TestOptions(dir);
    // A fixed seed, so that the random draws of spawn points repeat from run to run.
    o.randomSeed = 11;
    app = std::make_unique<App>(o);
    app->log().StartCapture();
    // The service is looked up through the app, so it is fetched anew for each app built.
    service = &room::RoomService::Of(*app);
  }

  void JoinOfflineRoom(int exitLevel0) {
    App::Scope scope(*app);
    service->SetOfflineMode(true);
    room::RoomOptions options;
    options.customProperties = {{net::roomkeys::ExitLevel0, room::Value(int32_t{exitLevel0})},
                                {net::roomkeys::Scene, room::Value(int32_t{5})}};
    service->JoinOrCreateRoom("Offline", options);
    // Joining completes over later steps, so the app is stepped until the room is there, ten times
    // at most. The assertion below ends only this helper, not the test that called it.
    for (int i = 0; i < 10 && !service->InRoom(); ++i)
      app->Step(0.016);
    ASSERT_TRUE(service->InRoom());
  }

  ReferenceHolder& Load(const char* scene) {
    EXPECT_TRUE(app->scenes().LoadScene(scene));
    app->Step(0.016);
    // Instance() takes no app, so the scope says which one is meant.
    App::Scope scope(*app);
    ReferenceHolder* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    EXPECT_NE(holder, nullptr);
    return *holder;
  }
  physics::BoxCollider& Area(const char* path) {
    return *app->Find(path)->GetComponent<physics::BoxCollider>();
  }
};

// Works in the box's own coordinates, where a turned box is straight again. For "Areas/Turned" the
// half size is (5, 1, 1): the point (54, 1, 50) is 4 off the centre along the world's x, which
// becomes about 2.83 on both local x and z, and 2.83 > 1 puts it outside. Half the size is
// measured from the transform's origin, so the box must have no centre offset. The small margin
// allows for rounding at the faces.
bool Inside(physics::BoxCollider& box, Vector3 p) {
  Vector3 local = box.transform().InverseTransformPoint(p);
  Vector3 half = box.size() * 0.5f;
  float eps = 1e-3f;
  return std::abs(local.x) <= half.x + eps && std::abs(local.y) <= half.y + eps &&
         std::abs(local.z) <= half.z + eps;
}

TEST_F(ReferenceHolderTest, SpawnPointsOfATurnedBoxAllLieInsideIt) {
  JoinOfflineRoom(0);
  ReferenceHolder& holder = Load("Other");
  physics::BoxCollider& turned = Area("Areas/Turned");
  // Turned by 45 degrees, the 10 by 2 box has bounds about 8.5 by 8.5, an area of 72 against its
  // own 20. Points spread evenly over the bounds would miss the box about seven times in ten, so
  // 200 draws are plenty to see refusals.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(Inside(turned, holder.GetSpawnPoint(turned))) << "draw " << i;
  // Its bounds are wider than the box, so some draws were refused.
  EXPECT_TRUE(app->log().Contains("Out of the collider! Looking for other point..."));
  EXPECT_TRUE(Inside(Area("Areas/Waiting"), holder.GetWaitingAreaSpawnPoint()));
  EXPECT_TRUE(Inside(Area("Areas/First"), holder.GetAIRespawnSpawnPoint()));
}

// The level table names the property: "ExitLevel0" for "Level0" in the game's table; a
// table without it starts "Level0" in the first area too.
TEST_F(ReferenceHolderTest, Level0PicksTheSpawnAreaByTheRoomPropertyOtherLevelsTheFirst) {
  // Case keeps references to the tables, so both are named here and outlive the array.
  const std::string game = GameTable();
  const std::string noProperty = GameTable(
      R"("spawnAreas": {"count": 2, "property": "ExitLevel0"})", R"("spawnAreas": {"count": 2})");
  struct Case {
    const std::string& table;
    const char* scene;
    int exitLevel0;
    const char* area;
  } cases[] = {{game, "Level0", 1, "Areas/Turned"},
               {game, "Level0", 0, "Areas/First"},
               {game, "Other", 1, "Areas/First"},
               {noProperty, "Level0", 1, "Areas/First"}};
  // A new app and room per case keep one case's property from reaching the next. The two areas lie
  // far apart, so no point can pass for both.
  for (const auto& c : cases) {
    SetUpWith(c.table);
    JoinOfflineRoom(c.exitLevel0);
    ReferenceHolder& holder = Load(c.scene);
    for (int i = 0; i < 20; ++i)
      EXPECT_TRUE(Inside(Area(c.area), holder.GetPlayerSpawnPoint())) << c.scene << " " << c.area;
  }
}

TEST_F(ReferenceHolderTest, MasterKeepsTheLevelNumberOfThePlayedLevelInScene) {
  // The room was made for level 5; "Level0" is played by every number past the table.
  JoinOfflineRoom(0);
  // 5 is not a number that plays "Level0", so loading it puts 9 in the property; 12 does play it
  // and is left alone below.
  Load("Level0");
  app->Step(0.016);
  App::Scope scope(*app);
  auto* gm = core::GameManager::Instance();
  EXPECT_EQ(gm->GetRoomPropertyInt(net::roomkeys::Scene), 9);
  gm->SetPropertyInt(12, net::roomkeys::Scene);  // a number past the table plays it too
  app->Step(0.016);
  Load("Level0");
  app->Step(0.016);
  EXPECT_EQ(gm->GetRoomPropertyInt(net::roomkeys::Scene), 12);
}

TEST_F(ReferenceHolderTest, NotificationStaysTwoSecondsAfterTheLatestAndEscapeSuppressesTheRest) {
  JoinOfflineRoom(0);
  ReferenceHolder& holder = Load("Other");
  // The line starts inactive, hence the search that includes inactive objects. It is the level's
  // only Text, so the front one is it.
  ui::Text& line = *app->FindObjectsOfType<ui::Text>(true).front();
  holder.ShowNoti("Picked up a stone");
  EXPECT_TRUE(line.gameObject().activeSelf());
  app->RunFor(1.5, 0.05);
  holder.ShowNoti("Picked up a coin");
  app->RunFor(1.9, 0.05);  // 3.4 s after the first, 1.9 s after the second
  EXPECT_TRUE(line.gameObject().activeSelf());
  EXPECT_EQ(line.text, "Picked up a coin");
  // Now 3.6 s after the first message and 2.1 s after the second. Had the second not restarted the
  // wait, the line would have gone at 2 s, before the check at 3.4 s.
  app->RunFor(0.2, 0.05);
  EXPECT_FALSE(line.gameObject().activeSelf());

  // The later message must neither replace the text nor start a wait that hides the line; 5 s is
  // well past the usual two.
  holder.ShowEscapeNoti("Exit has been found!");
  holder.ShowNoti("Picked up a stone");
  app->RunFor(5, 0.05);
  EXPECT_TRUE(line.gameObject().activeSelf()) << "the escape line stays";
  EXPECT_EQ(line.text, "Exit has been found!");
}

// The reporter is the sender the room names, whatever name the complaint carries: here
// the only peer complains under several names. Complaints between peers are the scenario
// test's (net/tests/complaint_scenario_test.cpp).
TEST_F(ReferenceHolderTest, ComplaintsCountOncePerSenderInARowAndTheExitBroadcastIsIgnored) {
  JoinOfflineRoom(0);
  Load("Other");
  App::Scope scope(*app);
  int me = service->LocalPlayer()->actorNumber;
  // Sent to All, so the only peer in the room receives its own event; the step lets it arrive
  // before the count is read.
  auto complain = [&](room::Value::Array payload) {
    service->RaiseEvent(net::events::Report, room::Value(payload), room::EventReceivers::All);
    app->Step(0.016);
  };
  auto count = [&] { return core::preferences::ReportCount.Load(app->prefs()); };
  complain({room::Value(me), room::Value("Ann")});
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(app->log().Contains("Received Complaint"));
  complain({room::Value(me), room::Value("Ann")});
  complain({room::Value(me), room::Value("Bob")});
  EXPECT_EQ(count(), 1) << "the same sender again, under another name too";
  complain({room::Value(me + 1), room::Value("Cid")});
  // The exit broadcast shares the Report event and differs by its payload: a lone bool instead of
  // an actor number and a name.
  complain({room::Value(true)});
  EXPECT_EQ(count(), 1) << "another player's complaint and the exit broadcast change nothing";
  // The sender is remembered by user id, not by the name in the payload, which is why "Bob" after
  // "Ann" added nothing.
  EXPECT_EQ(core::preferences::LastReport.Load(app->prefs()), service->Client().UserId());
  EXPECT_TRUE(core::preferences::ShowWarning.Load(app->prefs()));
}

}  // namespace
}  // namespace egress::world
