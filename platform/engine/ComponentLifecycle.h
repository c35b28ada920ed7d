#pragma once

namespace egress {

class Component;

// The engine's side of a component's lifecycle: when Awake, OnEnable, OnDisable and
// OnDestroy run. Kept apart from Component so that game code cannot call them.
class ComponentLifecycle {
 public:
  // Brings the component in line with its flags and its object: wakes it on an active
  // object, enables it when it is enabled there, disables it otherwise.
  static void Refresh(Component& c);
  // Awake alone, for a freshly built file whose components all wake before any is enabled.
  static void Wake(Component& c);
  // The end of a component: disabled if it was enabled, OnDestroy if it was ever awake,
  // and every routine and delayed call of it cancelled.
  static void Destroy(Component& c);
  static void ApplicationPause(Component& c, bool paused);
  static void ApplicationFocus(Component& c, bool focused);
  static void Start(Component& c);
  static void Update(Component& c);
  static void LateUpdate(Component& c);
  static void FixedUpdate(Component& c);
};

}  // namespace egress
