/*
 * Loads a device's level table and answers lookups on it by linear scans, where the first match
 * wins. The pointers handed out refer to elements of the table's own vectors, so they must not
 * outlive the table.
 */
#include "core/LevelTable.h"

#include "platform/engine/App.h"

namespace egress::core {

namespace {

// The device's table, read when first asked for.
struct LoadedLevelTable {
  explicit LoadedLevelTable(App& app)
      : table(LevelTable::Read(app.LevelsDirectory() / "levels.json")) {
    for (const std::string& problem : table.problems())
      app.log().Error(problem);
  }
  LevelTable table;
};

}  // namespace

const LevelTable& LevelTable::Of(App& app) {
  return app.Service<LoadedLevelTable>().table;
}

const LevelRow* LevelTable::Find(std::string_view scene) const {
  for (const LevelRow& row : rows_)
    if (row.scene == scene) return &row;
  return nullptr;
}

const LevelRow* LevelTable::AtBuildIndex(int buildIndex) const {
  for (const LevelRow& row : rows_)
    if (row.buildIndex == buildIndex) return &row;
  return nullptr;
}

const DrawnProperty* LevelTable::Drawn(std::string_view key) const {
  for (const DrawnProperty& p : drawn_)
    if (p.key == key) return &p;
  return nullptr;
}

std::string LevelTable::SceneForLevel(int number) const {
  for (const LevelNumber& n : numbers_)
    if (n.number == number) return n.scene;
  return otherNumbers_;
}

int LevelTable::LevelNumberOf(std::string_view scene) const {
  for (const LevelNumber& n : numbers_)
    if (n.scene == scene) return n.number;
  return -1;
}

// Several numbers may play one scene. If 2 and 5 both do, the plain search gives 2, but a current
// 5 is kept. An unlisted current is kept too when the scene is otherNumbers_. The empty check
// stops an empty scene name from matching an empty table's answer.
int LevelTable::LevelNumberOf(std::string_view scene, int current) const {
  if (!scene.empty() && SceneForLevel(current) == scene) return current;
  return LevelNumberOf(scene);
}

int LevelTable::NextBuildIndex(const LevelRow& row) const {
  const LevelRow* next = Find(row.next);
  return next ? next->buildIndex : -1;
}

}  // namespace egress::core
