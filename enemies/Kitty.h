#pragma once

#include "platform/engine/Component.h"

namespace egress::enemies {

// The kitten: it stays 20 s after it appears; then the master tells the level's kitten
// spawner (so the next one comes on the schedule) and removes it.
class Kitty : public Component {
 public:
  static constexpr double LifeSeconds = 20;

 protected:
  void Start() override;

 private:
  void Expire();
};

}  // namespace egress::enemies
