/*
 * Compares the rows of a level table with the build list and with the scenes themselves.
 * CheckLevelTable settles the build list once, then loads the rows' scenes one after another; the
 * menu row gets CheckMenu and a level row the exit, spawn area and enemy checks. These look at
 * whichever scene is active, so a row's checks must finish before the next row is loaded. Findings
 * gather in one TableCheck, and a row whose scene cannot be loaded is skipped without stopping the
 * rest.
 */
#include "apps/egress-levelcheck/LevelTableCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "apps/egress-levelcheck/Checks.h"
#include "core/LevelTable.h"
#include "platform/engine/App.h"
#include "platform/ui/Button.h"
#include "world/ReferenceHolder.h"

namespace egress::levelcheck {

namespace {

// The marks of a level's enemy spawners: "Marks/EnemySpawner_Bacteria".
constexpr const char* SpawnerPrefix = "EnemySpawner_";

// Refers to the caller's app and table without owning them, so it must not outlive the call; only
// the problems are copied out.
struct TableCheck {
  App& app;
  const core::LevelTable& table;
  std::string where;
  std::vector<std::string> problems;

  void Problem(const core::LevelRow& row, const std::string& what) {
    problems.push_back(where + ": " + (row.isMenu ? "the menu" : "level") + " \"" + row.scene +
                       "\": " + what);
  }
  // Asked for afresh each time, because every loaded row makes another scene the active one.
  int SceneHandle() const { return app.scenes().GetActiveScene().handle; }
};

std::string FileOf(const core::LevelRow& row) {
  return row.scene + ".json";
}

// Compares in both directions: first each row against the list, for presence and index, then each
// listed scene against the rows. Either side can hold a scene that the other lacks.
void CheckBuildList(TableCheck& c) {
  SceneManager& scenes = c.app.scenes();
  for (const core::LevelRow& row : c.table.rows()) {
    int index = scenes.BuildIndexOf(row.scene);
    if (index < 0)
      c.Problem(row, "the build list (build_list.json) does not hold it");
    else if (index != row.buildIndex)
      c.Problem(row, "the build list holds it at index " + std::to_string(index) +
                         ", the table at " + std::to_string(row.buildIndex));
  }
  const std::vector<std::string>& list = scenes.BuildList();
  for (size_t i = 0; i < list.size(); ++i)
    if (c.table.Find(list[i]) == nullptr)
      c.problems.push_back(c.where + ": the build list's scene " + std::to_string(i) + " \"" +
                           list[i] + "\" has no row");
}

// Loads a row's scene as the game would; its own faults are the scene checker's to name.
bool Load(TableCheck& c, const core::LevelRow& row) {
  std::filesystem::path file = c.app.LevelsDirectory() / FileOf(row);
  if (!std::filesystem::is_regular_file(file)) {
    c.Problem(row, "its scene file " + file.string() + " does not exist");
    return false;
  }
  // CheckBuildList has already reported a scene missing from the list, so this gives up without a
  // second line.
  if (c.app.scenes().BuildIndexOf(row.scene) < 0) return false;  // named above
  if (!c.app.scenes().LoadScene(row.scene)) {
    c.Problem(row, FileOf(row) + " does not load (egress validate " + FileOf(row) + " says why)");
    return false;
  }
  return true;
}

// Only direct children of "Exits" count as entries. A scene without that object counts as 0, which
// is right for a level with no exit property and a problem for one that needs, say, 3.
void CheckExits(TableCheck& c, const core::LevelRow& row) {
  GameObject* exits = FindInScene(c.app, c.SceneHandle(), "Exits");
  int count = exits ? static_cast<int>(exits->children().size()) : 0;
  if (!row.exitProperty.empty() && count != row.exits) {
    // The drawn property is looked up just for the wording; the comparison itself uses the row's
    // number of exits. An unknown property is shown as 0..0.
    const core::DrawnProperty* p = c.table.Drawn(row.exitProperty);
    c.Problem(row, "\"" + row.exitProperty + "\" opens exit " + std::to_string(p ? p->min : 0) +
                       ".." + std::to_string(p ? p->max : 0) + ", so the scene needs " +
                       std::to_string(row.exits) + " exit entries under \"Exits\"; " + FileOf(row) +
                       " has " + std::to_string(count));
  } else if (row.exitProperty.empty() && count > 0) {
    c.Problem(row, FileOf(row) + " has " + std::to_string(count) +
                       " exit entries under \"Exits\", but the table has no property to open one");
  }
  // Checked apart from the exits, so one row can get a line for each.
  if (!row.endObject.empty() && FindInScene(c.app, c.SceneHandle(), row.endObject) == nullptr)
    c.Problem(row, "its way out \"" + row.endObject + "\" is not in " + FileOf(row));
}

void CheckSpawnAreas(TableCheck& c, const core::LevelRow& row) {
  auto* registry = c.app.FindObjectOfType<world::ReferenceHolder>(true);
  if (registry == nullptr) {
    c.Problem(row, FileOf(row) + " has no level registry (ReferenceHolder)");
    return;
  }
  // Slots that are not set count too; CheckStarts is what reports those.
  int count = static_cast<int>(registry->SpawnAreas.size());
  if (count == row.spawnAreas) return;
  c.Problem(
      row,
      "the table gives it " + std::to_string(row.spawnAreas) + " spawn areas" +
          (row.spawnAreaProperty.empty() ? "" : " (\"" + row.spawnAreaProperty + "\" picks one)") +
          "; the registry of " + FileOf(row) + " has " + std::to_string(count));
}

// Collects the kinds marked in the scene, then compares them with the row both ways.
// "EnemySpawner_Bacteria" yields "Bacteria"; several marks of one kind collapse into one, and
// without a "Marks" object every kind of the row is reported.
void CheckEnemies(TableCheck& c, const core::LevelRow& row) {
  std::set<std::string> marked;
  if (GameObject* marks = FindInScene(c.app, c.SceneHandle(), "Marks"))
    for (GameObject* mark : marks->children())
      if (mark->name().rfind(SpawnerPrefix, 0) == 0)
        marked.insert(mark->name().substr(std::string(SpawnerPrefix).size()));
  for (const std::string& kind : row.enemies)
    if (marked.count(kind) == 0)
      c.Problem(row, "it spawns " + kind + ", but " + FileOf(row) + " has no Marks/" +
                         SpawnerPrefix + kind);
  for (const std::string& kind : marked)
    if (std::find(row.enemies.begin(), row.enemies.end(), kind) == row.enemies.end())
      c.Problem(row, FileOf(row) + " has Marks/" + SpawnerPrefix + kind +
                         ", but the table lists no " + kind + " among its enemies");
}

// Level number -> the path of the button that passes it.
std::map<int, std::string> MenuNumbers(App& app) {
  // When two buttons pass the same number, emplace keeps the path of the first one found.
  std::map<int, std::string> numbers;
  for (ui::Button* button : app.FindObjectsOfType<ui::Button>(true))
    for (size_t i = 0; i < button->onClick.PersistentCallCount(); ++i) {
      // A button can hold several calls; only a "SetMap" with an integer argument passes a level
      // number. The method pointer may be null and has to be tested before its name is read.
      const ui::PersistentCall& call = button->onClick.PersistentCallAt(i);
      if (call.method != nullptr && call.method->name == "SetMap" &&
          call.argument.kind == ui::ArgumentKind::Int)
        numbers.emplace(call.argument.intValue, button->gameObject().Path());
    }
  return numbers;
}

// Makes three passes: each number must lead to a level row, each button of the table's menu must
// exist in the scene, and each button in the scene must be in the table's menu. A stray button can
// therefore be reported by both the first and the last.
void CheckMenu(TableCheck& c, const core::LevelRow& row) {
  std::map<int, std::string> numbers = MenuNumbers(c.app);
  for (const auto& [number, button] : numbers) {
    std::string scene = c.table.SceneForLevel(number);
    const core::LevelRow* played = c.table.Find(scene);
    // A number that leads back to a menu row is as wrong as one that leads to no row.
    if (played == nullptr || played->isMenu)
      c.Problem(row, "the button " + button + " passes level number " + std::to_string(number) +
                         ", which plays \"" + scene + "\", a scene with no level row");
  }
  for (const core::MenuButton& b : c.table.menu())
    if (numbers.count(b.number) == 0)
      c.Problem(row, "the table's menu has a button for level number " + std::to_string(b.number) +
                         " (\"" + b.caption + "\"), which " + FileOf(row) + " lacks");
  for (const auto& [number, button] : numbers) {
    bool listed = false;
    for (const core::MenuButton& b : c.table.menu())
      listed = listed || b.number == number;
    if (!listed)
      c.Problem(row, "the button " + button + " (level number " + std::to_string(number) +
                         ") is not in the table's menu");
  }
}

}  // namespace

std::vector<std::string> CheckLevelTable(App& app, const core::LevelTable& table,
                                         const std::string& where) {
  App::Scope scope(app);
  TableCheck c{app, table, where, {}};
  CheckBuildList(c);
  for (const core::LevelRow& row : table.rows()) {
    // Load has reported the reason or left it to CheckBuildList, and the checks below would
    // otherwise read the scene of an earlier row.
    if (!Load(c, row)) continue;
    if (row.isMenu) {
      CheckMenu(c, row);
      continue;
    }
    CheckExits(c, row);
    CheckSpawnAreas(c, row);
    CheckEnemies(c, row);
  }
  return c.problems;
}

}  // namespace egress::levelcheck
