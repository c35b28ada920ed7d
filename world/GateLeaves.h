#pragma once

#include "platform/engine/Component.h"

namespace egress {
class Animator;
}

namespace egress::world {

// Moves a gate's two halves as its animator's "open" says: open, the lower half sinks into
// the ground and the upper one rises into the lintel, each by `travel`; shut, both come
// back to where the scene put them. What blocks the way is the halves' colliders.
class GateLeaves : public Component {
 public:
  Ref<GameObject> lower, upper;
  float travel = 1.2f;  // metres
  float speed = 1.2f;   // metres a second

  // How far the halves are apart from shut, 0 to `travel`.
  float offset() const { return offset_; }
  bool IsOpen() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Place();

  Ref<Animator> animator_;
  float lowerY_ = 0, upperY_ = 0;
  float offset_ = 0;
};

}  // namespace egress::world
