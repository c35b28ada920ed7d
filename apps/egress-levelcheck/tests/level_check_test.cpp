/*
 * Runs the whole level check on a small level kept as JSON. GoodLevel reads that level, a test
 * changes the document through At, Remove, Box or AddMachines, and Check writes it with the game's
 * own tables to a temporary folder, loads it in a fresh App and returns the problem lines. The
 * unchanged level must give no lines, and each entry of the fault table must give a line
 * containing its expected fragment. The last two tests call CheckLevel directly, for a file that
 * does not load and for scenes that are not levels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apps/egress-levelcheck/LevelCheck.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::levelcheck {
namespace {

using nlohmann::json;

// A small level that passes every check: a waiting room, two rooms joined by an archway,
// two hidden exits in the north wall with their passages, the level's objects and the
// display pieces its registry refers to.
json GoodLevel() {
  // The file is read anew on each call, so a change made by one test or fault cannot reach the
  // next.
  std::ifstream in(std::string(EGRESS_SOURCE_DIR) + "/apps/egress-levelcheck/testdata/Level0.json");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// An object of the file by its path ("Areas/SpawnArea_1").
json& At(json& doc, const std::string& path) {
  // Each path part is looked up among the children of the object found before it, starting from
  // the top-level list. The result is a reference into doc, so it must not be kept across an
  // insertion or removal in a list that holds it.
  json* list = &doc["objects"];
  json* found = nullptr;
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    if (found != nullptr) list = &(*found)["children"];
    found = nullptr;
    // The loop does not stop at a match, so among siblings of the same name the last one is taken.
    for (json& o : *list)
      if (o["name"] == part) found = &o;
    if (found == nullptr) throw std::runtime_error("test level has no " + path);
  }
  return *found;
}

// An empty parent means the top-level list. A name that is not there leaves the document unchanged
// and raises no error; a fault built on it would then fail for want of its expected line.
void Remove(json& doc, const std::string& parent, const std::string& name) {
  json& list = parent.empty() ? doc["objects"] : At(doc, parent)["children"];
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)["name"] == name) {
      // Erasing invalidates the iterator, so the function returns at once and removes one object
      // at most.
      list.erase(it);
      return;
    }
}

// A static solid box for use as an obstacle. The position is its centre, so a crate of size 1
// placed at height 0.5 stands on a floor at height 0.
json Box(const std::string& name, std::vector<float> position, std::vector<float> size) {
  return {{"name", name},
          {"static", true},
          {"position", position},
          {"components", {{{"type", "BoxCollider"}, {"size", size}}}}};
}

// The files must be in place before the App is built on the folder. The folder is declared first
// and so outlives the App.
std::vector<std::string> Check(const json& doc) {
  egress::testing::TempDir dir;
  dir.Write("levels/Level0.json", doc.dump());
  // The small level stands for the game's Level0, whose rules the game's table holds.
  dir.Write("levels/levels.json", egress::testing::SourceFile("levels/levels.json"));
  // The game's sound table and the junk template, for the machines that name them.
  dir.Write("levels/audio.json", egress::testing::SourceFile("levels/audio.json"));
  dir.Write("levels/templates/JunkStone.json",
            egress::testing::SourceFile("levels/templates/JunkStone.json"));
  App app(egress::testing::TestOptions(dir));
  return CheckLevel(app, "Level0").problems;
}

// A push button that clicks `clip`, and a junk spawner of `junk`.
void AddMachines(json& doc, const std::string& clip, const std::string& junk) {
  // The button carries the Interactable tag and no NetworkView. The clip and the template are
  // parameters so that the same two machines serve the passing test and the faults with unknown or
  // empty names.
  doc["objects"].push_back({{"name", "Button_1"},
                            {"tag", "Interactable"},
                            {"components",
                             {{{"type", "PickUpItem"}, {"item", "Button"}},
                              {{"type", "ButtonClick"}, {"clickSound", clip}}}}});
  doc["objects"].push_back({{"name", "JunkSpawner_1"},
                            {"layer", "Ignore Raycast"},
                            {"components", {{{"type", "JunkSpawner"}, {"spawnObj", junk}}}}});
}

// The fault cases rest on this one: a problem already present in the good level could be mistaken
// for the one a fault is meant to cause.
TEST(LevelCheck, TheGoodLevelPasses) {
  EXPECT_THAT(Check(GoodLevel()), ::testing::IsEmpty());
}

// The crowbar and the keys are taken by the "Key" rule: their kinds are flags.
TEST(LevelCheck, KeyTagsOnFlagKindsPass) {
  json level = GoodLevel();
  level["objects"].push_back({{"name", "CrowBar"},
                              {"tag", "Key"},
                              {"components", {{{"type", "PickUpItem"}, {"item", "CrowBar"}}}}});
  // View id 9 has to be unused in the level file, since two scene views with one id are a problem
  // of their own.
  level["objects"].push_back({{"name", "Key_Red"},
                              {"tag", "Key"},
                              {"components",
                               {{{"type", "NetworkView"}, {"viewId", 9}},
                                {{"type", "PickUpItem"}, {"item", "RedKey"}},
                                {{"type", "KeyType"}, {"key", "RedKey"}}}}});
  EXPECT_THAT(Check(level), ::testing::IsEmpty());
}

// The counterpart of the three machine faults further down, which change one of these two names at
// a time.
TEST(LevelCheck, MachinesNamingWhatTheGameHasPass) {
  json level = GoodLevel();
  AddMachines(level, "SwitchClick", "JunkStone");
  EXPECT_THAT(Check(level), ::testing::IsEmpty());
}

// One row of the fault table: make changes a fresh good level in place, and what is printed when
// the expected line does not turn up.
struct Fault {
  const char* what;
  std::function<void(json&)> make;
  const char* expected;  // a fragment of one problem line
};

// Each fault, put into the good level, is reported by the check that looks for it.
TEST(LevelCheck, EachFaultIsFound) {
  const Fault faults[] = {
      {"a spawn area across a wall",
       [](json& d) {
         At(d, "Areas/SpawnArea_1")["position"] = {5, 0.6, -2.5};
       },
       "Areas/SpawnArea_1: a player standing in it would be inside Walls/ArchSouth"},
      {"a spawn area so near a wall that a player would stand in it",
       [](json& d) {
         // The wall is reached only because the area is grown by the player's radius.
         At(d, "Areas/SpawnArea_2")["position"] = {13.7, 0.6, -2.5};
       },
       "Areas/SpawnArea_2: a player standing in it would be inside Walls/East"},
      {"a respawn area in a piece of furniture",
       [](json& d) {
         // The crate fills x 9.5 to 10.5, z 2 to 3 and heights 0 to 1, which puts it in the space
         // of the respawn area.
         d["objects"].push_back(Box("Crate", {10, 0.5, 2.5}, {1, 1, 1}));
       },
       "Areas/EnemyRespawnArea_1: a player standing in it would be inside Crate"},
      {"a spawn area off the floor",
       [](json& d) {
         At(d, "Areas/SpawnArea_2")["position"] = {10, 0.6, -7.5};
       },
       "Areas/SpawnArea_2: has no floor under it"},
      {"the archway walled up",
       [](json& d) {
         // The plug is 2.4 m wide and 2.4 m high around the middle of the archway. Box makes it
         // static, so it is part of what the nav mesh is built from and cuts the two rooms apart.
         d["objects"].push_back(Box("Plug", {5, 1.2, 0}, {0.2, 2.4, 2.4}));
       },
       "WayPoints/WP_2: cannot be reached from Areas/SpawnArea_1"},
      {"the waiting room's door built into the nav mesh",
       [](json& d) { At(d, "Marks/Door_Waiting")["static"] = true; },
       "WayPoints/WP_1: cannot be reached from Areas/WaitingArea"},
      {"a passage without its floor", [](json& d) { Remove(d, "Passages/Passage_1", "Floor"); },
       "Exits/Exit_1: is not on the nav mesh"},
      {"an exit too few", [](json& d) { Remove(d, "Exits", "Exit_1"); },
       "Exits: has 1 exit entries; the level needs 2"},
      {"an exit open at load", [](json& d) { At(d, "Exits/Exit_0")["active"] = true; },
       "Exits/Exit_0: is open when the level loads"},
      {"an exit without its wall", [](json& d) { Remove(d, "ExitWalls", "ExitWall_1"); },
       "Exits/Exit_1: has no active wall"},
      {"an exit wall beside its opening",
       [](json& d) {
         // The wall stays active, so the check for a missing wall passes and the ray from the
         // trigger has to find that the opening is not shut.
         At(d, "ExitWalls/ExitWall_0")["position"] = {3, 1.2, 5.3};
       },
       "Exits/Exit_0: is not shut by ExitWalls/ExitWall_0"},
      {"something else among the exit entries",
       [](json& d) {
         // At the front the sign takes number 0, so Exit_0 is then compared with Exit_1 and Exit_1
         // with Exit_2. Those extra lines do no harm, as the test looks for one line among
         // several.
         At(d, "Exits")["children"].insert(At(d, "Exits")["children"].begin(),
                                           json{{"name", "Sign"}});
       },
       "Exits/Sign: is not exit entry Exit_0"},
      {"a way out that stays blocked when the wall goes",
       [](json& d) {
         // The pillar fills z 4.0 to 4.6, inside the room. It is found by the second ray, which is
         // cast with the wall switched off and runs 1.5 m past the opening.
         d["objects"].push_back(Box("Pillar", {0, 1.2, 4.3}, {0.6, 2.4, 0.6}));
       },
       "Exits/Exit_0: with its wall gone, the way out is still blocked by Pillar"},
      {"a door too low",
       [](json& d) {
         // With its centre at 2.0 the lintel reaches into the capsule of the opening check, whose
         // top is 2.2 m above the door's mark.
         At(d, "Walls/WaitingLintel")["position"] = {-5, 2.0, 0};
       },
       "Marks/Door_Waiting: the opening is narrower than 1.2 m or lower than 2.2 m"},
      {"one spawn area in Level0",
       [](json& d) {
         // The registry is addressed as the first component of its object, so the order of
         // components in the level file matters here and in the faults below that do the same.
         At(d, "Level/Registry")["components"][0]["SpawnAreas"] = {"Areas/SpawnArea_1"};
       },
       "has 1 spawn areas; the level needs 2"},
      {"no waiting area",
       [](json& d) { At(d, "Level/Registry")["components"][0].erase("WaitingArea"); },
       "Level/Registry: has no waiting area"},
      {"a display piece missing",
       [](json& d) { At(d, "Level/Registry")["components"][0].erase("NotiText"); },
       "registry field NotiText is not set"},
      {"the waiting-area manager without its view",
       [](json& d) { At(d, "Level/Queue")["components"].erase(0); },
       "Level/Queue: the QueueManager needs a NetworkView"},
      {"two scene views with one id",
       [](json& d) {
         // Id 1 is already held by another view of the level, so a second one collides with it.
         At(d, "Level/Readiness")["components"].push_back({{"type", "NetworkView"}, {"viewId", 1}});
       },
       "scene view id 1 is also"},
      {"a material missing from the table",
       [](json& d) {
         At(d, "Walls/South")["components"].push_back(
             {{"type", "Renderer"}, {"material", "Marble"}});
       },
       "Walls/South: material 'Marble' is not in the material table"},
      {"no readiness", [](json& d) { Remove(d, "Level", "Readiness"); },
       "needs one ReadyOnSceneLoaded, has 0"},
      {"a counted item under the key rule",
       [](json& d) {
         // The item has a view of its own, which leaves the Key tag on a counted kind as the thing
         // to report.
         d["objects"].push_back({{"name", "Fuse_1"},
                                 {"tag", "Key"},
                                 {"components",
                                  {{{"type", "NetworkView"}, {"viewId", 7}},
                                   {{"type", "PickUpItem"}, {"item", "Fuse"}}}}});
       },
       "Fuse_1: a \"Key\" tag on an item of kind Fuse, whose room property is a counter"},
      {"an item for everybody without a view",
       [](json& d) {
         d["objects"].push_back(
             {{"name", "Planks"},
              {"tag", "Interactable"},
              {"components", {{{"type", "PickUpItem"}, {"item", "WoodenPlanks"}}}}});
       },
       "Planks: an item of kind WoodenPlanks goes for every player and needs a NetworkView"},
      {"a hide position in front of its locker",
       [](json& d) {
         At(d, "Hide/Locker_1/HidePos")["position"] = {0, -1, -0.75};
       },
       "Hide/Locker_1: the hide position lies outside its hide volume"},
      {"a hide volume reaching into the room",
       [](json& d) {
         At(d, "Hide/Locker_1/HideVolume")["components"][0]["size"] = {1.5, 2, 1.2};
       },
       "Hide/Locker_1: the hide volume Hide/Locker_1/HideVolume reaches out of the hiding spot"},
      {"a hiding spot without its volume",
       [](json& d) { Remove(d, "Hide/Locker_1", "HideVolume"); },
       "Hide/Locker_1: has no hide volume"},
      {"a hiding spot without its handler",
       [](json& d) { At(d, "Hide/Locker_1")["components"].erase(1); },
       "Hide/Locker_1: is tagged Hide but has no HideHandler"},
      {"a button clicking a sound the table lacks",
       [](json& d) { AddMachines(d, "SwitchClonk", "JunkStone"); },
       "Button_1: clickSound 'SwitchClonk' is not a clip of the sound table"},
      {"a junk spawner of a template that is gone",
       [](json& d) { AddMachines(d, "SwitchClick", "JunkRock"); },
       "JunkSpawner_1: spawnObj 'JunkRock' is not a template"},
      {"a junk spawner of nothing", [](json& d) { AddMachines(d, "SwitchClick", ""); },
       "JunkSpawner_1: spawnObj names no template"},
  };
  for (const Fault& fault : faults) {
    // Each fault starts from an unchanged level, so faults do not add up.
    json level = GoodLevel();
    fault.make(level);
    // Other lines may come with the expected one, since a single fault can upset several checks.
    EXPECT_THAT(Check(level), ::testing::Contains(::testing::HasSubstr(fault.expected)))
        << fault.what;
  }
}

// The collider's size is a word where numbers belong. The failure must come back as a problem
// line, not as an exception. The level table is written too, so that Level0 is known as a level
// and the check gets as far as loading the file.
TEST(LevelCheck, ABrokenFileIsReportedNotLoaded) {
  egress::testing::TempDir dir;
  dir.Write("levels/Level0.json", R"({"scene": "Level0", "objects": [{"name": "A", "components":
    [{"type": "BoxCollider", "size": "big"}]}]})");
  dir.Write("levels/levels.json", egress::testing::SourceFile("levels/levels.json"));
  App app(egress::testing::TestOptions(dir));
  EXPECT_THAT(CheckLevel(app, "Level0").problems,
              ::testing::Contains(::testing::HasSubstr("the scene does not load")));
}

// The start menu has a row, but not a level's; a device without a table knows no level.
TEST(LevelCheck, AScenePlayersDoNotPlayIsRefused) {
  // The first App is built and checked while the folder has no table. The table is written only
  // then, and a second App is built to read it.
  egress::testing::TempDir dir;
  App bare(egress::testing::TestOptions(dir));
  // ElementsAre asks for exactly one line: the refusal must end the check before others add
  // theirs.
  EXPECT_THAT(CheckLevel(bare, "Level0").problems,
              ::testing::ElementsAre(::testing::HasSubstr("not a level scene")));
  dir.Write("levels/levels.json", egress::testing::SourceFile("levels/levels.json"));
  App app(egress::testing::TestOptions(dir));
  EXPECT_THAT(CheckLevel(app, "StartMenu").problems,
              ::testing::ElementsAre(::testing::HasSubstr("not a level scene")));
}

}  // namespace
}  // namespace egress::levelcheck
