#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CollisionListener.h"

namespace egress::world {

// A thrown stone: a local body that every peer simulates on its own from the same start and
// target. It goes 4 s after it was made, 0.2 s after it flew into a monster's volume, and
// 0.3 s after it struck a plain surface (a wall, the floor). A monster's side of the hit is
// the monster's.
class ThrowHitManager : public Component, public physics::CollisionListener {
 public:
  static constexpr double LifeSeconds = 4;
  static constexpr double AfterEnemySeconds = 0.2;
  static constexpr double AfterSurfaceSeconds = 0.3;
  static constexpr const char* SurfaceTag = "Untagged";

  // Makes a stone of `stoneTemplate` at `position` facing `rotation` and pushes it with an
  // impulse of `force` towards `target` (none when the two points practically coincide:
  // the stone just falls). Null, with a log line, when the template does not give one.
  static GameObject* Launch(App& app, const std::string& stoneTemplate, Vector3 position,
                            Quaternion rotation, Vector3 target, float force);

  void OnTriggerEnter(physics::Collider& other) override;
  void OnCollisionEnter(const physics::Collision& collision) override;
  // The monster whose stone volume it touched first on this device (the monster's side
  // tells it); null before.
  void Struck(GameObject& monster) {
    if (!struck_) struck_ = &monster;
  }
  GameObject* struck() const { return struck_.Get(); }

 protected:
  void Start() override;

 private:
  void RemoveIn(double seconds);
  bool leaving_ = false;
  Ref<GameObject> struck_;
};

}  // namespace egress::world
