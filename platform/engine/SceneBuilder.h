#pragma once

#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneAsset.h"

namespace egress {

class App;
class Transform;

// Turns scene and template files into objects, in two steps so that a broken file never
// leaves half a scene behind: Build creates every object and component without waking any
// and resolves every reference; then either Activate wakes and enables them all (every
// Awake of the file before the first OnEnable), or Discard removes them unseen.
class SceneBuilder {
 public:
  SceneBuilder(App& app, LoadContext& context) : app_(app), context_(context) {}

  // Builds the file's objects into a scene (or under a parent). False on any problem.
  bool Build(const SceneAsset& asset, int sceneHandle, Transform* parent = nullptr,
             Vector3 position = {}, Quaternion rotation = {});
  void Activate();
  void Discard();
  const std::vector<GameObject*>& Roots() const { return roots_; }

 private:
  GameObject* BuildObject(const Json& j, GameObject* parent, int sceneHandle, int depth,
                          bool templateRoot);
  GameObject* BuildInstance(const Json& j, GameObject* parent, int sceneHandle, int depth);
  void ApplyObjectKeys(GameObject& object, const Json& j, bool isInstance);
  void BuildComponents(GameObject& object, const Json& list);
  void BuildChildren(GameObject& object, const Json& list, int sceneHandle, int depth);
  void ResolveReferences();
  GameObject* Lookup(const std::string& path, GameObject* base) const;

  App& app_;
  LoadContext& context_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> built_;  // every object, parents before children
};

}  // namespace egress
