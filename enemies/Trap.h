#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

// A jaw trap lying in the level. It falls until it touches something, then only detects:
// the local player stepping in takes a trap hit (three kill) and springs it for everybody;
// its jaws snap shut, and the trap goes (destroyed by the master, whose scene view it is,
// and left inactive on the other peers). A trap springs once, however many peers report
// a step into it.
class Trap : public Component, public physics::CollisionListener {
 public:
  static constexpr const char* PlayerTag = "Player";

  Ref<GameObject> half, secondHalf;  // the two jaws
  float targetRotation = 60;         // degrees of the snap
  float duration = 0.5f;             // seconds of the snap
  std::string trapAudio;             // sound group played when it springs
  Quaternion init_Rotation;

  void RPC_ActivateTrap();
  bool Sprung() const { return sprung_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  void Settle();
  void Snapped();

  bool sprung_ = false;
};

}  // namespace egress::enemies
