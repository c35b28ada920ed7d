/*
 * Keeps the derived state of the object tree in step: activity flows down from parent to child,
 * while change counts and scene lookups go up to the root. SetActive and SetParentInternal both
 * lead to RefreshActiveInHierarchy, which, like Attach, hands components to
 * ComponentLifecycle::Refresh.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/App.h"
#include "platform/engine/ComponentLifecycle.h"

namespace egress {

GameObject::GameObject(App& app, std::string name)
    : app_(app), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

int GameObject::sceneHandle() const {
  const GameObject* top = this;
  while (top->parent_)
    top = top->parent_;
  return top->scene_;
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void GameObject::NoteChange() {
  ++ownChanges_;
  ++root().hierarchyChanges_;
}

GameObject& GameObject::root() {
  GameObject* top = this;
  while (top->parent_)
    top = top->parent_;
  return *top;
}

void GameObject::set_tag(std::string tag) {
  tag_ = std::move(tag);
  app_.NoteObjectsChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  // Descendants depend on this object only through this flag, so an unchanged flag ends the walk
  // for the whole subtree.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  app_.NoteObjectsChanged();
  // Components change in place while hooks run; walk by index. While a loader is still
  // filling the object in, its components wait.
  for (size_t i = 0; !building_ && i < components_.size(); ++i) {
    // The copied pointer keeps the component alive should a hook drop it from the list.
    std::shared_ptr<Component> c = components_[i];
    if (!now) app_.scheduler().StopAllOwnedBy(c.get());
    ComponentLifecycle::Refresh(*c);
  }
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->RefreshActiveInHierarchy(activeInHierarchy_);
}

Component* GameObject::Attach(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  ++componentChanges_;
  app_.NoteObjectsChanged();
  // Comes last, so the component already knows its object and is in the list when its lifecycle
  // runs.
  ComponentLifecycle::Refresh(*raw);
  return raw;
}

void GameObject::SetParentInternal(GameObject* newParent) {
  if (parent_ == newParent) return;
  NoteChange();  // the hierarchy it leaves
  // Read before detaching, since the old root holds the valid scene number; an object that becomes
  // a root must take it over.
  int scene = sceneHandle();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
  } else {
    scene_ = scene;
  }
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
  transform_.Moved();
}

}  // namespace egress
