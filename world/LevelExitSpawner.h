#pragma once

#include <vector>

#include "platform/engine/Component.h"

namespace egress::world {

// Opens the level's exit that the room drew when it was made: every peer, later joiners
// included, activates the same entry of exitObjs (each exit takes down the wall that hid
// it as it becomes active). The room property that holds the entry is the level's own
// (the level table names it); a value past the list opens none, and says so.
class LevelExitSpawner : public Component {
 public:
  std::vector<Ref<GameObject>> exitObjs;  // entry i opens when the property holds i

  // The entry the room opens; -1 when the room holds none of this level's entries.
  int OpenIndex() const;

 protected:
  void Start() override;

 private:
  Routine OpenExit();
};

}  // namespace egress::world
