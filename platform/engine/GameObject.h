#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentCast.h"
#include "platform/engine/Transform.h"

namespace egress {

class App;
class Component;

// A scene object: a name, a tag, a layer, active and static flags, a transform in a
// hierarchy, and components. Objects belong to a scene and vanish with it, unless marked
// to survive scene loads. They are created through the App (or by loading a scene file or
// a template) and destroyed with Destroy, which takes effect at the end of the frame.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(App& app, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  App& app() const { return app_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) {
    layer_ = layer;
    NoteChange();
  }
  bool isStatic() const { return static_; }
  void set_isStatic(bool value) { static_ = value; }
  // The scene the object belongs to (its root's scene); see SceneManager.
  int sceneHandle() const;
  // "Parent/Child/This" from the top of the scene.
  std::string Path() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Destroyed (or due to be at the end of this frame).
  bool IsDestroyed() const { return destroyRequested_; }

  // Adds a component of type T; an active object wakes it and enables it at once.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Adds an already built component (the scene loader and the registry use this).
  Component* Attach(std::shared_ptr<Component> component);

  // The first component of type T on this object (destroyed ones left out).
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // On this object or the nearest parent that has one (active objects only unless asked).
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  // On this object or the first descendant that has one, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }
  // Counts the changes of the component list (added, removed), so that a reader may keep
  // what it found in the list until the count moves.
  uint64_t componentChanges() const { return componentChanges_; }
  // Counts the changes anywhere in the hierarchy this object heads (transforms, parents,
  // layers, and what components announce through NoteChange), kept on the top object. A
  // reader holding state derived from many objects skips a whole hierarchy whose count did
  // not move. Meaningful on a top-level object.
  uint64_t hierarchyChanges() const { return hierarchyChanges_; }
  // Counts what NoteChange announced about this object itself; a move of an object above
  // it shows in its transform's worldChanges() instead.
  uint64_t ownChanges() const { return ownChanges_; }
  // Something about this object that readers of hierarchyChanges() keep changed.
  void NoteChange();

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject& root();

 private:
  friend class App;
  friend class Transform;
  friend class ComponentLifecycle;
  friend class SceneBuilder;

  void SetParentInternal(GameObject* newParent);
  void RefreshActiveInHierarchy(bool parentActive);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  App& app_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool static_ = false;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  bool building_ = false;  // being filled in by a loader: lifecycle waits until it is done
  bool removed_ = false;   // torn down; leaves the device's object list
  int scene_ = 0;          // for top-level objects; children follow their root
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::shared_ptr<Component>> components_;
  uint64_t componentChanges_ = 0;
  uint64_t hierarchyChanges_ = 0;  // on the top object only
  uint64_t ownChanges_ = 0;
};

template <class T>
T* GameObject::GetComponent() const {
  auto& casts = ComponentCastTable<std::remove_cv_t<T>>::Local();
  for (const auto& c : components_)
    if (auto* t = casts.template Cast<T>(c.get()); t && !c->destroyed_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  auto& casts = ComponentCastTable<std::remove_cv_t<T>>::Local();
  for (const auto& c : components_)
    if (auto* t = casts.template Cast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!includeInactive && !o->activeInHierarchy_) continue;
    if (T* t = o->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  auto& casts = ComponentCastTable<std::remove_cv_t<T>>::Local();
  for (const auto& c : components_) {
    if (auto* t = casts.template Cast<T>(c.get()); t && !c->destroyed_) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (const GameObject* child : children_) {
    child->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace egress
