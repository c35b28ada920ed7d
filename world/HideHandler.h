#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class Outline;
}

namespace egress::world {

// A hiding spot (an object tagged "Hide"): where a hiding player is put, and the outline
// that shows the spot to a player close by. The local player's outliner zone entering the
// spot lights it for 5 s (each entry its own 5 s); leaving puts the light out at once. The
// hide volume, a trigger tagged "Hide" inside the spot, holds hidePos and stays within the
// spot, so that a player walking past is never counted hidden.
class HideHandler : public Component, public physics::CollisionListener {
 public:
  static constexpr const char* OutlinerTag = "Outliner";
  static constexpr double HighlightSeconds = 5;

  Ref<GameObject> hidePos;

  // Where a hiding player is put; the spot itself when the scene names no place.
  Transform& GetHidePos() const;

 protected:
  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 private:
  Routine HighlightFor(double seconds);

  Ref<Outline> outline_;
};

}  // namespace egress::world
