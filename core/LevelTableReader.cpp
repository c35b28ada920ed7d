/*
 * Turns the parsed level data into a LevelTable and cross-checks it. Parse and Read both go
 * through FromFile, which hands the root node to a reader; the reader works section by section,
 * filling table_ and looking up what earlier steps stored there. Problems do not stop the reading:
 * they are reported on the nodes and gather in the DataFile, so one run can name several, and
 * FromFile then gives back a table that holds nothing but them.
 */
#include "core/LevelTable.h"
#include "platform/engine/DataFile.h"

namespace egress::core {

// Reads levels.json into a table and checks that its parts agree with each other; the
// scene files are the validator's to compare.
class LevelTableReader {
 public:
  explicit LevelTableReader(LevelTable& table) : table_(table) {}

  // The order matters: drawn properties come before the rows that name them, rows before the level
  // numbers, buttons and tutorial that look up scenes, and level numbers before the buttons, which
  // resolve theirs through SceneForLevel. CheckRows waits until all rows are in, because "next"
  // may name a row further down.
  void Read(const DataNode& root) {
    root.OnlyKeys({"format", "drawnProperties", "levelNumbers", "otherLevelNumbers", "menu",
                   "tutorial", "scenes"});
    for (const DataNode& node : root.Member("drawnProperties").Elements())
      ReadDrawn(node);
    std::vector<DataNode> scenes = root.Member("scenes").Elements();
    for (size_t i = 0; i < scenes.size(); ++i)
      ReadRow(scenes[i], static_cast<int>(i));
    for (const DataNode& node : root.Member("levelNumbers").Elements())
      ReadNumber(node);
    DataNode other = root.Member("otherLevelNumbers");
    if (other.Read(table_.otherNumbers_)) ExpectLevel(other, table_.otherNumbers_);
    for (const DataNode& node : root.Member("menu").Elements())
      ReadButton(node);
    // An empty tutorial name passes unchecked; any other must name a level row, not the menu.
    if (root.ReadOptional("tutorial", table_.tutorial_) && !table_.tutorial_.empty())
      ExpectLevel(root.Member("tutorial"), table_.tutorial_);
    CheckRows(root.Member("scenes"), scenes);
  }

 private:
  void ReadDrawn(const DataNode& node) {
    DrawnProperty p;
    node.OnlyKeys({"key", "min", "max"});
    bool ok = node.Read("key", p.key);
    // Read stands left of && so that it runs even after "key" has failed, and each bad member gets
    // its own problem.
    ok = node.Read("min", p.min) && ok;
    if (!node.Read("max", p.max) || !ok) return;
    if (p.min > p.max)
      node.Problem("\"min\" " + std::to_string(p.min) + " is above \"max\" " +
                   std::to_string(p.max));
    // Tested before the push, or every property would find itself. A faulty entry is still stored,
    // so later lookups of its key do not raise a second problem.
    if (table_.Drawn(p.key) != nullptr) node.Problem("\"" + p.key + "\" is drawn twice");
    table_.drawn_.push_back(std::move(p));
  }

  // A room property the table draws, or a problem naming the one that is not.
  const DrawnProperty* DrawnAt(const DataNode& node, const std::string& key) {
    const DrawnProperty* p = table_.Drawn(key);
    if (p == nullptr)
      node.Problem("\"" + key + "\" is not among the drawnProperties, so no room would hold it");
    return p;
  }

  // Every row is kept, read or not, so that the rows stay in step with the file's.
  void ReadRow(const DataNode& node, int position) {
    LevelRow& row = table_.rows_.emplace_back();
    std::string kind;
    bool ok = node.Read("scene", row.scene);
    ok = node.Read("buildIndex", row.buildIndex) && ok;
    if (!node.Read("kind", kind) || !ok) return;
    // The third row is at position 2 and must have build index 2, so a gap, a repeat or a swap
    // shows here.
    if (row.buildIndex != position)
      node.Problem("build index " + std::to_string(row.buildIndex) + " in place " +
                   std::to_string(position) + "; the rows list the build list in order from 0");
    // The row is already in the table, so the lookup must lead back to this very object; another
    // address means that another row has the same scene name.
    if (table_.Find(row.scene) != &row) node.Problem("\"" + row.scene + "\" has two rows");
    if (kind == "menu") {
      row.isMenu = true;
      node.OnlyKeys({"buildIndex", "scene", "kind"});
    } else if (kind == "level") {
      node.OnlyKeys(
          {"buildIndex", "scene", "kind", "exits", "end", "spawnAreas", "enemies", "next"});
      ReadLevel(node, row);
    } else {
      node.Member("kind").Problem("expected \"menu\" or \"level\", not \"" + kind + "\"");
    }
  }

  void ReadLevel(const DataNode& node, LevelRow& row) {
    // The two sides are equal when both members are given or neither is, the two cases refused.
    if (node.Has("exits") == node.Has("end"))
      node.Problem("a level is left either through \"exits\" or at an \"end\" object; give one");
    if (node.Has("exits")) ReadExits(node.Member("exits"), row);
    if (node.Has("end")) {
      DataNode end = node.Member("end");
      end.OnlyKeys({"object", "passCode"});
      end.Read("object", row.endObject);
      if (end.ReadOptional("passCode", row.passCode) && !row.passCode.empty())
        DrawnAt(end.Member("passCode"), row.passCode);
    }
    ReadSpawnAreas(node.Member("spawnAreas"), row);
    node.Read("enemies", row.enemies);
    node.Read("next", row.next);
  }

  // Each value of the exit property opens the entry of that number, so the scene holds
  // entries up to the property's largest value.
  void ReadExits(const DataNode& exits, LevelRow& row) {
    exits.OnlyKeys({"property", "count"});
    bool ok = exits.Read("property", row.exitProperty);
    if (!exits.Read("count", row.exits) || !ok) return;
    const DrawnProperty* p = DrawnAt(exits.Member("property"), row.exitProperty);
    if (p == nullptr) return;
    // Exits count from 0, so a range of 0..3 needs 4 of them. A range of 1..3 passes with 4 as
    // well: exit 0 exists but is not drawn.
    if (p->min < 0 || p->max + 1 != row.exits)
      exits.Problem("\"" + p->key + "\" opens exit " + Range(*p) + ", so the level needs " +
                    std::to_string(std::max(p->max + 1, 0)) + " exits, not " +
                    std::to_string(row.exits) +
                    (p->min < 0 ? "; no exit has a negative number" : ""));
  }

  void ReadSpawnAreas(const DataNode& areas, LevelRow& row) {
    areas.OnlyKeys({"count", "property"});
    if (!areas.Read("count", row.spawnAreas)) return;
    if (row.spawnAreas < 1) areas.Member("count").Problem("a level needs a spawn area");
    if (!areas.ReadOptional("property", row.spawnAreaProperty) || row.spawnAreaProperty.empty())
      return;
    const DrawnProperty* p = DrawnAt(areas.Member("property"), row.spawnAreaProperty);
    // Stricter than for exits: the range must also start at 0, so that no area is left out of the
    // draw. With 3 areas only 0..2 passes; 1..2 does not.
    if (p != nullptr && (p->min != 0 || p->max + 1 != row.spawnAreas))
      areas.Problem("\"" + p->key + "\" picks spawn area " + Range(*p) + ", but the level has " +
                    std::to_string(row.spawnAreas));
  }

  void ReadNumber(const DataNode& node) {
    LevelNumber n;
    node.OnlyKeys({"number", "scene", "unbuilt"});
    bool ok = node.Read("number", n.number);
    ok = node.Read("scene", n.scene) && ok;
    if (!node.ReadOptional("unbuilt", n.unbuilt) || !ok) return;
    for (const LevelNumber& seen : table_.numbers_)
      if (seen.number == n.number)
        node.Problem("level number " + std::to_string(n.number) + " is listed twice");
    // An unbuilt scene must have no row and any other must have a level row, so giving a scene its
    // row and dropping its mark belong in one change.
    if (n.unbuilt && table_.Find(n.scene) != nullptr)
      node.Problem("\"" + n.scene + "\" is marked unbuilt but has a row");
    else if (!n.unbuilt)
      ExpectLevel(node.Member("scene"), n.scene);
    table_.numbers_.push_back(std::move(n));
  }

  void ReadButton(const DataNode& node) {
    MenuButton b;
    node.OnlyKeys({"number", "caption"});
    bool ok = node.Read("number", b.number);
    if (!node.Read("caption", b.caption) || !ok) return;
    for (const MenuButton& seen : table_.menu_)
      if (seen.number == b.number)
        node.Problem("two buttons pass level number " + std::to_string(b.number));
    const LevelRow* row = table_.Find(table_.SceneForLevel(b.number));
    if (row == nullptr || row->isMenu)
      node.Problem("the button passes level number " + std::to_string(b.number) +
                   ", which plays \"" + table_.SceneForLevel(b.number) +
                   "\", a scene with no level row");
    table_.menu_.push_back(std::move(b));
  }

  void ExpectLevel(const DataNode& node, const std::string& scene) {
    const LevelRow* row = table_.Find(scene);
    if (row == nullptr || row->isMenu) node.Problem("\"" + scene + "\" has no level row");
  }

  // nodes[i] is the source of rows_[i], since ReadRow adds exactly one row per node. A row that
  // stopped early has an empty "next" and counts as no menu, so a misread menu row also brings up
  // the problem about the start menu.
  void CheckRows(const DataNode& list, const std::vector<DataNode>& nodes) {
    int menus = 0;
    for (size_t i = 0; i < table_.rows_.size(); ++i) {
      const LevelRow& row = table_.rows_[i];
      menus += row.isMenu ? 1 : 0;
      if (!row.isMenu && !row.next.empty() && table_.Find(row.next) == nullptr)
        nodes[i].Member("next").Problem("\"" + row.next + "\" has no row");
    }
    if (list.Exists() && menus != 1)
      list.Problem("the table needs one start menu (a row of kind \"menu\"), not " +
                   std::to_string(menus));
  }

  static std::string Range(const DrawnProperty& p) {
    return std::to_string(p.min) + ".." + std::to_string(p.max);
  }

  LevelTable& table_;
};

LevelTable LevelTable::Parse(std::string_view text, std::string name) {
  return FromFile(DataFile::Parse(text, std::move(name), LevelTableFormatVersion));
}

LevelTable LevelTable::Read(const std::filesystem::path& file) {
  return FromFile(DataFile::Read(file, LevelTableFormatVersion));
}

// ok() is asked twice: first for the load itself, then for problems the reader added. On failure
// the half-filled table is replaced, so callers get either a fully checked table or an empty one
// with the problems.
LevelTable LevelTable::FromFile(const DataFile& file) {
  LevelTable table;
  if (file.ok()) LevelTableReader(table).Read(file.Root());
  if (!file.ok()) {
    table = LevelTable();
    table.problems_ = file.problems();
  }
  return table;
}

}  // namespace egress::core
