#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scheduler.h"

namespace egress {

class App;
class GameObject;
class Log;
class Transform;

// A behaviour attached to a scene object. The frame loop calls its hooks in this order
// (App.h lists the whole frame):
//   Awake       once, when the object is first active (right away for an active object)
//   OnEnable    each time it becomes enabled on an active object
//   Start       once, before the first frame or fixed update after it was first enabled
//   FixedUpdate every fixed step (0.02 s of game time), before the frame update
//   Update      every frame
//   LateUpdate  every frame, after every Update and every resumed routine
//   OnDisable   each time it stops being enabled and active (also before OnDestroy)
//   OnDestroy   once, when the object or the component is destroyed (end of the frame)
//   OnApplicationPause / OnApplicationFocus  when the device is paused or loses focus
// Components switch on and off on their own with set_enabled.
class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  App& app() const;
  Log& log() const;
  // The registered type name ("ReferenceHolder"), or "" for an unregistered type.
  const std::string& TypeName() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and on an object that is active in its hierarchy.
  bool isActiveAndEnabled() const;

  // Component lookup on this component's object and its relatives (see GameObject).
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Routines owned by this component end when its object is deactivated or destroyed;
  // disabling the component alone does not stop them.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);  // also clears the handle
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

  // Delayed and repeating calls, in game seconds; kept while the component is disabled,
  // cancelled when it is destroyed.
  InvokeHandle Invoke(std::function<void()> fn, double delay, std::string name = {});
  InvokeHandle InvokeRepeating(std::function<void()> fn, double delay, double repeatRate,
                               std::string name = {});
  void CancelInvoke();                       // all of this component's calls
  void CancelInvoke(std::string_view name);  // those of one name
  void CancelInvoke(InvokeHandle handle);
  bool IsInvoking(std::string_view name = {}) const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { noUpdate_ = true; }
  virtual void LateUpdate() { noLateUpdate_ = true; }
  virtual void FixedUpdate() { noFixedUpdate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

 private:
  friend class GameObject;
  friend class App;
  friend class ComponentLifecycle;
  friend class ComponentRegistry;

  GameObject* gameObject_ = nullptr;
  mutable const struct ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awakened_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not
  bool startQueued_ = false;
  bool destroyed_ = false;  // OnDestroy ran or is due
  // The base class's empty frame hooks set these; the frame loop then stops calling them,
  // so a type that has no Update costs nothing per frame. (An override must not call the
  // base hook.)
  bool noUpdate_ = false, noLateUpdate_ = false, noFixedUpdate_ = false;
  int slot_[3] = {-1, -1, -1};  // place in the device's Update/LateUpdate/FixedUpdate lists
};

}  // namespace egress

// Component's lookup templates are defined at the end of GameObject.h.
#include "platform/engine/GameObject.h"
