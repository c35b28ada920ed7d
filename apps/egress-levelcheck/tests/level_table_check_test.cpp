// The level table held against the game's own scenes: sound as they are, and each drift
// between the two, put into a copy of the levels folder, named with the level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apps/egress-levelcheck/LevelTableCheck.h"
#include "core/LevelTable.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::levelcheck {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A copy of the game's levels folder, its files changed before it is checked.
class GameLevels {
 public:
  // The copy is what the tests change, so the source folder stays as it is. The member dir_ is
  // already constructed when this body runs, which is why folder() can be used here.
  GameLevels() {
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", folder(), fs::copy_options::recursive);
  }
  fs::path folder() const { return dir_.path() / "levels"; }

  json Read(const std::string& file) const {
    std::ifstream in(folder() / file);
    return json::parse(in);
  }
  // The stream is a temporary, closed at the end of the statement, so a following Read or Check
  // sees the complete file.
  void Write(const std::string& file, const json& doc) const {
    std::ofstream(folder() / file) << doc.dump(1);
  }
  // Only files on disk change, not the object. That lets this be const and lets a drift take the
  // folder by const reference.
  void Edit(const std::string& file, const std::function<void(json&)>& change) const {
    json doc = Read(file);
    change(doc);
    Write(file, doc);
  }

  // A new App is built on the folder for each call, so edits made before the call are seen. A
  // table that cannot be read returns its own problems, and the comparison with the scenes is not
  // run on it.
  std::vector<std::string> Check() const {
    AppOptions options = egress::testing::TestOptions(dir_);
    App app(options);
    app.log().SetEnabled(false);
    core::LevelTable table = core::LevelTable::Read(folder() / "levels.json");
    if (!table.ok()) return table.problems();
    return CheckLevelTable(app, table, "levels.json");
  }

 private:
  egress::testing::TempDir dir_;
};

// The top-level object of a scene file, or one below it by path ("Marks/Keypad").
json& At(json& doc, const std::string& path) {
  // The path is followed one name at a time, and the last of several siblings with the same name
  // is taken. A name that is missing throws, so a renamed object in the game's scenes shows up as
  // an error and not as a drift that changed nothing.
  json* list = &doc["objects"];
  json* found = nullptr;
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    if (found != nullptr) list = &(*found)["children"];
    found = nullptr;
    for (json& o : *list)
      if (o["name"] == part) found = &o;
    if (found == nullptr) throw std::runtime_error("no " + path);
  }
  return *found;
}

// The parent has to be an object's path; the top-level list cannot be given. A child that is not
// there throws.
void Remove(json& doc, const std::string& parent, const std::string& name) {
  json& list = At(doc, parent)["children"];
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)["name"] == name) {
      list.erase(it);
      return;
    }
  throw std::runtime_error("no " + parent + "/" + name);
}

// The component of a type on an object of a scene file.
json& Component(json& doc, const std::string& path, const std::string& type) {
  // The first component of the type is returned, as a reference into doc that can be edited in
  // place.
  for (json& c : At(doc, path)["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type + " on " + path);
}

// Runs on the unedited copy, so it fails as soon as the real table and scenes part, and it gives
// the drifts below a start without problems.
TEST(LevelTableCheck, TheGamesTableAndScenesAgree) {
  EXPECT_THAT(GameLevels().Check(), IsEmpty());
}

// One row of the drift table: make edits a fresh copy of the folder, and what is printed when the
// expected line is missing.
struct Drift {
  const char* what;
  std::function<void(const GameLevels&)> make;
  const char* expected;  // a fragment of one problem line
};

TEST(LevelTableCheck, EachDriftBetweenTableAndScenesIsNamed) {
  const Drift drifts[] = {
      {"one exit of three removed",
       [](const GameLevels& g) {
         // The entry goes from the tree and the third item from the spawner's list, so both are
         // shortened. The table still opens exits 0 to 2, which needs three entries where two are
         // left.
         g.Edit("Poolrooms.json", [](json& d) {
           Remove(d, "Exits", "Exit_2");
           Component(d, "Level/ExitSpawner", "LevelExitSpawner")["exitObjs"].erase(2);
         });
       },
       "levels.json: level \"Poolrooms\": \"ExitLevelPoolRooms\" opens exit 0..2, so the scene "
       "needs 3 exit entries under \"Exits\"; Poolrooms.json has 2"},
      {"an exit in a level left at its keypad",
       [](const GameLevels& g) {
         g.Edit("AbandonedOffice.json", [](json& d) {
           At(d, "Exits")["children"].push_back({{"name", "Exit_0"}});
         });
       },
       "level \"AbandonedOffice\": AbandonedOffice.json has 1 exit entries under \"Exits\", but "
       "the table has no property to open one"},
      {"the keypad gone",
       [](const GameLevels& g) {
         // The keypad's top-level KeypadUi object is taken out along with the mark.
         g.Edit("LevelEnd.json", [](json& d) {
           Remove(d, "Marks", "Keypad");
           json& objects = d["objects"];
           objects.erase(std::find_if(objects.begin(), objects.end(),
                                      [](const json& o) { return o["name"] == "KeypadUi"; }));
         });
       },
       "level \"LevelEnd\": its way out \"Marks/Keypad\" is not in LevelEnd.json"},
      {"a spawn area fewer",
       [](const GameLevels& g) {
         // Dropping the second of two references is enough: the count comes from the registry, so
         // the area object can stay in the scene.
         g.Edit("Level0.json", [](json& d) {
           Component(d, "Level/Registry", "ReferenceHolder")["SpawnAreas"].erase(1);
         });
       },
       "level \"Level0\": the table gives it 2 spawn areas (\"ExitLevel0\" picks one); the "
       "registry of Level0.json has 1"},
      {"an enemy the table does not list",
       [](const GameLevels& g) {
         // The enemy's name is what follows EnemySpawner_ in the mark's name, here Kitty.
         g.Edit("Poolrooms.json", [](json& d) {
           At(d, "Marks")["children"].push_back({{"name", "EnemySpawner_Kitty"}});
         });
       },
       "level \"Poolrooms\": Poolrooms.json has Marks/EnemySpawner_Kitty, but the table lists "
       "no Kitty among its enemies"},
      {"an enemy without its spawner",
       [](const GameLevels& g) {
         g.Edit("CaveSystem.json", [](json& d) { Remove(d, "Marks", "EnemySpawner_Floaty"); });
       },
       "level \"CaveSystem\": it spawns Floaty, but CaveSystem.json has no "
       "Marks/EnemySpawner_Floaty"},
      {"a menu button for the number without a scene",
       [](const GameLevels& g) {
         // The number is the argument of the button's first click action, so this edit sends an
         // existing button elsewhere and adds none.
         g.Edit("StartMenu.json", [](json& d) {
           Component(d, "Menu/Canvas/LevelMenu/LevelPanel_1/Level_4",
                     "Button")["onClick"][0]["int"] = 8;
         });
       },
       "the menu \"StartMenu\": the button Menu/Canvas/LevelMenu/LevelPanel_1/Level_4 passes "
       "level number 8, which plays \"9223372036854775807\", a scene with no level row"},
      {"two scenes swapped in the build list",
       [](const GameLevels& g) {
         // Indices count from 0. CaveSystem moves from 5 to 6 in the build list while its row in
         // the table still says 5.
         g.Edit("build_list.json", [](json& d) { std::swap(d["scenes"][5], d["scenes"][6]); });
       },
       "level \"CaveSystem\": the build list holds it at index 6, the table at 5"},
      {"a scene of the build list without a row",
       [](const GameLevels& g) {
         // The new scene goes to the end and is reported as number 11, so the list holds 0 to 10
         // before the edit.
         g.Edit("build_list.json", [](json& d) { d["scenes"].push_back("Attic"); });
       },
       "levels.json: the build list's scene 11 \"Attic\" has no row"},
      {"a scene file gone", [](const GameLevels& g) { fs::remove(g.folder() / "LevelFun.json"); },
       "level \"LevelFun\": its scene file"},
  };
  for (const Drift& d : drifts) {
    // A fresh copy for each drift keeps one drift's edits out of the next.
    GameLevels levels;
    d.make(levels);
    // One edit may cause several lines; the test asks only that the expected one is among them.
    EXPECT_THAT(levels.Check(), Contains(HasSubstr(d.expected))) << d.what;
  }
}

}  // namespace
}  // namespace egress::levelcheck
