#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {

class App;
class GameObject;
class LoadContext;
class SceneBuilder;
class Transform;

// Local objects made from templates and given back when done (stones, coins, effects),
// one pool per device: app.Service<ObjectPool>().
//
// A spawned object is always a fresh copy of its template: its components wake (every
// Awake of the copy before its first OnEnable) when it is spawned, in its place, and
// start on the next frame, exactly as after app.Instantiate. What the pool saves is the
// building: copies are built ahead (Prewarm, and one after each Despawn, at the end of
// the frame) and kept unwoken on an inactive shelf object ("ObjectPool") in the active
// scene, so that spawning only places and wakes one. Lookups of active objects do not
// see the shelf; it goes with its scene, and the pool builds a new one when needed.
//
// A despawned object is switched off at once (OnDisable) and destroyed at the end of the
// frame (OnDestroy); references to it then read as empty. Despawning an object that the
// pool did not spawn (one placed in the scene) just removes it.
class ObjectPool {
 public:
  explicit ObjectPool(App& app);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Ready copies kept per template at the most.
  static constexpr int MaximumReady = 16;

  // A fresh, active copy at a world position and rotation, optionally under a parent;
  // null (and error lines) when the template is missing or broken.
  GameObject* Spawn(std::string_view templateName, Vector3 position, Quaternion rotation,
                    Transform* parent = nullptr);
  // The same with the rotation the template itself has.
  GameObject* Spawn(std::string_view templateName, Vector3 position, Transform* parent = nullptr);
  void Despawn(GameObject* object);

  // Builds copies ahead, up to MaximumReady in all.
  void Prewarm(std::string_view templateName, int count);

  bool IsSpawned(const GameObject* object) const;
  int SpawnedCount(std::string_view templateName) const;
  int ReadyCount(std::string_view templateName) const;
  // The rotation of the template's root object as its file gives it.
  Quaternion TemplateRotation(std::string_view templateName);

 private:
  struct Ready;
  struct Kind {
    std::vector<std::unique_ptr<Ready>> ready;
    std::vector<Ref<GameObject>> spawned;
    int refills = 0;  // copies to build at the end of the frame
  };

  std::unique_ptr<Ready> Build(const std::string& templateName);
  Transform& Shelf();
  void Refill();
  static void Prune(Kind& kind);

  App& app_;
  std::map<std::string, Kind, std::less<>> kinds_;
  Ref<GameObject> shelf_;
  int hook_;
};

}  // namespace egress
