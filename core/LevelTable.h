#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace egress {
class App;
class DataFile;
}  // namespace egress

namespace egress::core {

// The newest version of levels/levels.json this build reads.
inline constexpr int LevelTableFormatVersion = 1;

// A room property its creator draws once per room, uniformly from min to max (both
// included): the pass codes and the numbers of the open exits.
struct DrawnProperty {
  std::string key;
  int min = 0;
  int max = 0;
};

// One scene of the build list and what the code needs to know of it.
struct LevelRow {
  std::string scene;
  int buildIndex = -1;
  bool isMenu = false;  // the start menu; every other row is a level
  // A level left through one of its exits: the room property whose value is the entry of
  // "Exits" that opens, and how many entries (Exit_0 ..) the scene holds. The property's
  // values run up to count - 1; below its minimum an entry is there but never opens.
  std::string exitProperty;
  int exits = 0;
  // A level left another way: the object players reach (a keypad, the kitty, a scanner),
  // and for a keypad the room property that holds its code.
  std::string endObject;
  std::string passCode;
  // The player spawn areas of its registry, and the room property that picks one (the
  // first is used when there is none).
  int spawnAreas = 1;
  std::string spawnAreaProperty;
  std::vector<std::string> enemies;  // the monster kinds it spawns
  std::string next;                  // the scene that follows once the level is left
};

// A number of the level choice and the scene random matchmaking plays for it. An
// "unbuilt" number names a scene the build list does not hold on purpose: starting it
// fails back to the menu with a message.
struct LevelNumber {
  int number = 0;
  std::string scene;
  bool unbuilt = false;
};

// A level button of the start menu: the number it passes and its caption.
struct MenuButton {
  int number = 0;
  std::string caption;
};

// Every fact about the levels that code needs, read from levels/levels.json (format
// below). The game, the level checker, the map, the bots and the generator all read that
// one file; `egress validate levels/levels.json` checks it against the scene files.
//
//   "format"            1
//   "drawnProperties"   [{"key", "min", "max"}]: drawn in this order when a room is made
//   "levelNumbers"      [{"number", "scene", "unbuilt"?}]: the level choice's numbers
//   "otherLevelNumbers" the scene of every number not listed
//   "menu"              [{"number", "caption"}]: the level buttons, in the menu's order
//   "tutorial"          the scene the start menu's tutorial offer plays (optional)
//   "scenes"            [{"buildIndex", "scene", "kind": "menu" | "level", and for a level
//                         "exits": {"property", "count"} or "end": {"object", "passCode"?},
//                         "spawnAreas": {"count", "property"?}, "enemies": [kind],
//                         "next": scene}], in build order
//
// A table with any problem holds no rows, so that nothing plays on half of it.
class LevelTable {
 public:
  // Reads and checks a table file; problems() says what is wrong.
  static LevelTable Read(const std::filesystem::path& file);
  // The same for a text, reported under `name`.
  static LevelTable Parse(std::string_view text, std::string name);
  // The device's table: levels.json of its levels folder, read once on first use; its
  // problems go to the device's log as errors.
  static const LevelTable& Of(App& app);

  bool ok() const { return problems_.empty(); }
  const std::vector<std::string>& problems() const { return problems_; }

  const std::vector<LevelRow>& rows() const { return rows_; }
  const std::vector<DrawnProperty>& drawnProperties() const { return drawn_; }
  const std::vector<LevelNumber>& levelNumbers() const { return numbers_; }
  const std::vector<MenuButton>& menu() const { return menu_; }
  const std::string& otherLevelNumbers() const { return otherNumbers_; }
  // The tutorial's scene, which no level number plays; "" when the table names none.
  const std::string& tutorial() const { return tutorial_; }

  // The row of a scene or build index; null when the table has none.
  const LevelRow* Find(std::string_view scene) const;
  const LevelRow* AtBuildIndex(int buildIndex) const;
  const DrawnProperty* Drawn(std::string_view key) const;

  // The scene random matchmaking plays for a level number; "" when the table is empty.
  std::string SceneForLevel(int number) const;
  // The first listed level number that plays a scene; -1 for a scene no number plays.
  int LevelNumberOf(std::string_view scene) const;
  // The same, but `current` when it plays the scene already.
  int LevelNumberOf(std::string_view scene, int current) const;
  // The build index loaded when the level of this row is left; -1 when its next scene
  // has no row.
  int NextBuildIndex(const LevelRow& row) const;

 private:
  friend class LevelTableReader;
  static LevelTable FromFile(const DataFile& file);
  std::vector<std::string> problems_;
  std::vector<DrawnProperty> drawn_;
  std::vector<LevelNumber> numbers_;
  std::string otherNumbers_;
  std::string tutorial_;
  std::vector<MenuButton> menu_;
  std::vector<LevelRow> rows_;
};

}  // namespace egress::core
