#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace egress::net {

// Creates a level's shared networked objects once, on the master client, a second after
// the level has started; every other peer, later joiners included, receives them from
// the room.
class SceneHandler : public Component {
 public:
  bool keepRoomsOpenAtStart = true;  // scene setting; nothing reads it
  bool isLevelFinished = false;      // nothing reads or sets it
  // Templates of the shared objects, by name, created in this order.
  std::vector<std::string> objsToInstantiate;

 protected:
  void Start() override;

 private:
  Routine CreateSharedObjects();
};

}  // namespace egress::net
