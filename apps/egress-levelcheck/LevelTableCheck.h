#pragma once

#include <string>
#include <vector>

namespace egress {
class App;
namespace core {
class LevelTable;
}
}  // namespace egress

namespace egress::levelcheck {

// Checks a level table against the scenes of the device's levels folder, so that a drift
// between the two fails here and not in a game:
//   - the build list holds each row's scene at the row's build index, and has no scene
//     without a row; each scene's file is there and loads;
//   - a level left through exits holds as many entries under "Exits" as its exit
//     property's values need, and one left another way holds none, but its end object;
//   - its registry has the table's number of spawn areas;
//   - it has a "Marks/EnemySpawner_KIND" for each enemy kind of its row, and no other;
//   - every level number a button of the start menu passes plays a level of the table,
//     and the menu's buttons are the table's.
// Each problem is a line "WHERE: level \"Poolrooms\": ...", WHERE being `where`.
std::vector<std::string> CheckLevelTable(App& app, const core::LevelTable& table,
                                         const std::string& where);

}  // namespace egress::levelcheck
