#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

// Creates a fixed list of templates once, as room objects: when the level starts, or when
// a body of the given tag enters its trigger. Any peer may ask for it; the master creates
// them the first time and every later request is ignored. With several templates each
// gets a point of its own, so it needs as many spawn points as templates.
class Instantiater : public Component, public physics::CollisionListener {
 public:
  std::vector<std::string> objectsToInstantiate;
  std::vector<Ref<GameObject>> spawnPoints;
  std::string tagName;
  bool instantiateAtStart = false;
  bool instantiateOnTrigger = false;
  bool destroyAfterInstantiating = false;
  bool instantiated = false;
  Ref<GameObject> instantiateAtPos;
  bool dontUseObjRot = false;

  void InstantiateObj();
  void RPC_InstantiateAI();

  // The objects of a list of references that are still there.
  static std::vector<GameObject*> Present(const std::vector<Ref<GameObject>>& refs);

 protected:
  void Awake() override;
  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  Routine Begin();
  void Create();
  void CreateAt(const std::string& name, const GameObject& point, bool pointRotation);
};

}  // namespace egress::enemies
