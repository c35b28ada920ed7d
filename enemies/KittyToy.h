#pragma once

#include "platform/engine/Component.h"

namespace egress::room {
class NetworkView;
}

namespace egress::enemies {

// One of the kitten's toys, a room object. The master takes it away for everybody: each
// peer hides its copy at once and the master's removal takes it out of the room.
class KittyToy : public Component {
 public:
  room::NetworkView* pView = nullptr;

  // Master only.
  void DestoySelf();
  // From the master only.
  void DestroyObj();

 protected:
  void Awake() override;
};

}  // namespace egress::enemies
