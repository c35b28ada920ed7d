#pragma once

namespace egress {
class App;
}
namespace egress::world {
class ReferenceHolder;
}

namespace egress::bots {

// The level's reference holder as the game keeps it (the GameManager has it from the
// holder's wake-up), while its object is in a level and switched on; null between levels.
// The bots read it several times a frame each: a search of the scenes for it was a tenth
// of their time.
world::ReferenceHolder* LevelHolder(App& app);

}  // namespace egress::bots
