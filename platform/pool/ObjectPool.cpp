/*
 * Builds copies of templates ahead of time and hands them out already placed and awake. Build
 * makes an unwoken copy under an inactive shelf object; Spawn takes the oldest such copy, or
 * builds one on the spot, then moves it off the shelf, places it and wakes it. Despawn destroys
 * the object and only notes that a replacement is due, which Refill builds in the end-of-frame
 * hook. Scenes and other code can destroy objects behind the pool's back, so Prune runs before the
 * lists are used for spawning or filling.
 */
#include "platform/pool/ObjectPool.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/engine/TemplateLibrary.h"

namespace egress {

// A copy built but not woken: its builder wakes it when it is spawned.
struct ObjectPool::Ready {
  // The builder is made from this context. Members are destroyed in reverse order, so the context
  // outlives it.
  LoadContext context;
  std::unique_ptr<SceneBuilder> builder;
  Ref<GameObject> root;
};

ObjectPool::ObjectPool(App& app) : app_(app) {
  hook_ = app_.AddHook(FramePhase::EndOfFrame, [this] { Refill(); });
}

ObjectPool::~ObjectPool() {
  // The hook's lambda holds this, so it must not stay registered once the pool is gone.
  app_.RemoveHook(hook_);
}

// Reuses the shelf only while it is alive and in the active scene; after a scene change the next
// build makes a new one.
Transform& ObjectPool::Shelf() {
  GameObject* shelf = shelf_.Get();
  if (shelf == nullptr || shelf->IsDestroyed() ||
      shelf->sceneHandle() != app_.scenes().GetActiveScene().handle) {
    shelf = app_.CreateObject("ObjectPool");
    // Switched off before anything is put under it, so that copies built there do not wake.
    shelf->SetActive(false);
    shelf_ = shelf;
  }
  return shelf->transform();
}

std::unique_ptr<ObjectPool::Ready> ObjectPool::Build(const std::string& name) {
  auto ready = std::make_unique<Ready>();
  auto asset = app_.templates().Get(name, ready->context);
  ready->builder = std::make_unique<SceneBuilder>(app_, ready->context);
  Transform& shelf = Shelf();
  // The order matters: the builder runs only if the template was found, and its roots are read
  // only if it succeeded.
  if (!asset || !ready->builder->Build(*asset, shelf.gameObject().sceneHandle(), &shelf) ||
      ready->builder->Roots().empty()) {
    ready->builder->Discard();
    app_.log().Error("Cannot spawn template '" + name + "'");
    for (const auto& p : ready->context.Problems())
      app_.log().Error(p.Text());
    return nullptr;
  }
  ready->root = ready->builder->Roots().front();
  return ready;
}

void ObjectPool::Prune(Kind& kind) {
  // Copies on a shelf that went with its scene, objects destroyed elsewhere.
  std::erase_if(kind.ready, [](const auto& r) { return !r->root || r->root->IsDestroyed(); });
  std::erase_if(kind.spawned, [](const auto& o) { return !o || o->IsDestroyed(); });
}

GameObject* ObjectPool::Spawn(std::string_view templateName, Vector3 position, Quaternion rotation,
                              Transform* parent) {
  std::string name(templateName);
  // A map keeps references to its entries valid when others are added, so kind can still be used
  // after Activate, even if a waking component spawns another template.
  Kind& kind = kinds_[name];
  Prune(kind);
  std::unique_ptr<Ready> ready;
  if (!kind.ready.empty()) {
    ready = std::move(kind.ready.front());
    kind.ready.erase(kind.ready.begin());
  } else {
    ready = Build(name);
    if (!ready) return nullptr;
  }
  GameObject& object = *ready->root;
  // Placed while still unwoken, so that Awake and OnEnable see where it is.
  object.transform().SetParent(parent, false);
  // World placement comes after the parent is set; in the other order, the parent's own place
  // would shift the object.
  object.transform().SetPositionAndRotation(position, rotation);
  object.SetActive(true);
  ready->builder->Activate();
  kind.spawned.emplace_back(&object);
  return &object;
}

GameObject* ObjectPool::Spawn(std::string_view templateName, Vector3 position, Transform* parent) {
  return Spawn(templateName, position, TemplateRotation(templateName), parent);
}

void ObjectPool::Despawn(GameObject* object) {
  if (object == nullptr || object->IsDestroyed()) return;
  for (auto& [name, kind] : kinds_) {
    auto it = std::find(kind.spawned.begin(), kind.spawned.end(), object);
    if (it == kind.spawned.end()) continue;
    kind.spawned.erase(it);
    // Counted only for objects this pool spawned; one that is in no list is still switched off and
    // destroyed below.
    kind.refills++;
    break;
  }
  object->SetActive(false);
  app_.Destroy(object);
}

void ObjectPool::Refill() {
  for (auto& [name, kind] : kinds_) {
    Prune(kind);
    // With 14 copies ready and 5 refills due, room is 2, so 2 are built and the other 3 are
    // dropped by the reset below.
    int room = MaximumReady - static_cast<int>(kind.ready.size());
    for (int i = std::min(kind.refills, room); i > 0; --i)
      if (auto ready = Build(name)) kind.ready.push_back(std::move(ready));
    kind.refills = 0;
  }
}

void ObjectPool::Prewarm(std::string_view templateName, int count) {
  std::string name(templateName);
  Kind& kind = kinds_[name];
  Prune(kind);
  // count is a total, not an addition: with 3 ready, a count of 5 builds 2 more.
  while (static_cast<int>(kind.ready.size()) < std::min(count, MaximumReady)) {
    auto ready = Build(name);
    // A template that cannot be built would never fill the list, so giving up here is what ends
    // the loop.
    if (!ready) return;
    kind.ready.push_back(std::move(ready));
  }
}

bool ObjectPool::IsSpawned(const GameObject* object) const {
  if (object == nullptr || object->IsDestroyed()) return false;
  for (const auto& [name, kind] : kinds_)
    if (std::find(kind.spawned.begin(), kind.spawned.end(), object) != kind.spawned.end())
      return true;
  return false;
}

int ObjectPool::SpawnedCount(std::string_view templateName) const {
  auto it = kinds_.find(templateName);
  if (it == kinds_.end()) return 0;
  // A const method cannot prune, so dead references are skipped while counting.
  return static_cast<int>(std::count_if(it->second.spawned.begin(), it->second.spawned.end(),
                                        [](const auto& o) { return o && !o->IsDestroyed(); }));
}

int ObjectPool::ReadyCount(std::string_view templateName) const {
  auto it = kinds_.find(templateName);
  if (it == kinds_.end()) return 0;
  return static_cast<int>(
      std::count_if(it->second.ready.begin(), it->second.ready.end(),
                    [](const auto& r) { return r->root && !r->root->IsDestroyed(); }));
}

Quaternion ObjectPool::TemplateRotation(std::string_view templateName) {
  LoadContext context;
  auto asset = app_.templates().Get(templateName, context);
  if (!asset || !asset->objects.is_object()) return {};
  auto it = asset->objects.find("rotation");
  Quaternion rotation;
  // A template without a rotation gives the default one, and so does a value that fails to decode.
  if (it != asset->objects.end() && !fields::Decode(*it, rotation, context)) return {};
  return rotation;
}

}  // namespace egress
