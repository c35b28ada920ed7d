/*
 * Links a component to its object and to the app's scheduler, and moves it through its life from
 * Awake to OnDestroy. The order rests on flags in the component, each changed before its hook
 * runs, so a hook that calls back into this code meets the new state. set_enabled hands over to
 * Refresh, which compares the wanted state with live_ and runs OnEnable or OnDisable only on a
 * difference.
 */
#include "platform/engine/Component.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentLifecycle.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress {

Transform& Component::transform() const {
  return gameObject_->transform();
}
App& Component::app() const {
  return gameObject_->app();
}
Log& Component::log() const {
  return gameObject_->app().log();
}

const std::string& Component::TypeName() const {
  static const std::string unnamed;
  // Create has already set type_ on a component built through the registry. A miss here leaves it
  // null and is tried again on the next call.
  if (type_ == nullptr) type_ = ComponentRegistry::Global().Find(typeid(*this));
  return type_ ? type_->name : unnamed;
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an object only the flag is kept, because Refresh dereferences gameObject_.
  if (gameObject_) ComponentLifecycle::Refresh(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyed_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
    log().Error("Routine not started: object '" + (gameObject_ ? gameObject_->name() : "") +
                "' is inactive");
    return {};
  }
  return app().scheduler().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (gameObject_) app().scheduler().Stop(handle);
  handle = {};
}

void Component::StopAllRoutines() {
  app().scheduler().StopAllOwnedBy(this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return gameObject_ && app().scheduler().IsRunning(handle);
}

InvokeHandle Component::Invoke(std::function<void()> fn, double delay, std::string name) {
  return app().scheduler().Invoke(this, std::move(fn), delay, 0, std::move(name));
}

InvokeHandle Component::InvokeRepeating(std::function<void()> fn, double delay, double repeatRate,
                                        std::string name) {
  return app().scheduler().Invoke(this, std::move(fn), delay, repeatRate, std::move(name));
}

void Component::CancelInvoke() {
  app().scheduler().CancelInvokesOwnedBy(this);
}
void Component::CancelInvoke(std::string_view name) {
  // Invoke's name defaults to empty, so an empty name singles out no call and cancels nothing.
  if (!name.empty()) app().scheduler().CancelInvokesOwnedBy(this, name);
}
void Component::CancelInvoke(InvokeHandle handle) {
  app().scheduler().CancelInvoke(handle);
}
bool Component::IsInvoking(std::string_view name) const {
  return app().scheduler().IsInvoking(this, name);
}

void ComponentLifecycle::Refresh(Component& c) {
  GameObject& go = *c.gameObject_;
  if (go.building_ || c.destroyed_) return;
  // Hooks may run outside a frame (a test adding a component); they still see their device.
  App::HookScope scope(go.app());
  if (go.activeInHierarchy() && !c.awakened_) {
    c.awakened_ = true;
    c.Awake();
  }
  // Computed after Awake, which may have disabled or destroyed the component. If Awake switched it
  // off and on again, the nested Refresh has already set live_ and neither branch below runs.
  bool shouldBeLive = c.enabled_ && go.activeInHierarchy() && !c.destroyed_ && !go.building_;
  if (shouldBeLive && !c.live_) {
    c.live_ = true;
    go.app().OnComponentLive(c);
    c.OnEnable();
  } else if (!shouldBeLive && c.live_) {
    c.live_ = false;
    go.app().OnComponentDead(c);
    c.OnDisable();
  }
}

void ComponentLifecycle::Wake(Component& c) {
  // enabled_ is not checked, so a disabled component on an active object wakes too.
  if (c.awakened_ || c.destroyed_ || !c.gameObject_->activeInHierarchy()) return;
  App::HookScope scope(c.gameObject_->app());
  c.awakened_ = true;
  c.Awake();
}

void ComponentLifecycle::Destroy(Component& c) {
  if (c.destroyed_) return;
  // Set before the hooks, so set_enabled(true) inside OnDisable cannot bring the component back:
  // Refresh returns at once.
  c.destroyed_ = true;
  App& app = c.gameObject_->app();
  app.NoteObjectsChanged();
  App::HookScope scope(app);
  if (c.live_) {
    c.live_ = false;
    app.OnComponentDead(c);
    c.OnDisable();
  }
  app.scheduler().StopAllOwnedBy(&c);
  app.scheduler().CancelInvokesOwnedBy(&c);
  // A component that never had its Awake gets no OnDestroy either.
  if (c.awakened_) c.OnDestroy();
  app.scheduler().StopAllOwnedBy(&c);  // OnDestroy may have started one
  // Invoke does not look at destroyed_, so OnDestroy can still queue a delayed call.
  app.scheduler().CancelInvokesOwnedBy(&c);
}

void ComponentLifecycle::ApplicationPause(Component& c, bool paused) {
  c.OnApplicationPause(paused);
}
void ComponentLifecycle::ApplicationFocus(Component& c, bool focused) {
  c.OnApplicationFocus(focused);
}

void ComponentLifecycle::Start(Component& c) {
  // Cleared even when Start is then skipped, so a component disabled while waiting no longer
  // counts as queued.
  c.startQueued_ = false;
  // An object on its way out (a duplicate destroying itself) starts nothing.
  if (c.started_ || !c.isActiveAndEnabled() || c.gameObject_->IsDestroyed()) return;
  c.started_ = true;
  c.Start();
}

void ComponentLifecycle::Update(Component& c) {
  c.Update();
}
void ComponentLifecycle::LateUpdate(Component& c) {
  c.LateUpdate();
}
void ComponentLifecycle::FixedUpdate(Component& c) {
  c.FixedUpdate();
}

}  // namespace egress
