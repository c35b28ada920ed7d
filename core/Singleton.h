#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomCallbacks.h"

namespace egress::core {

// One instance of T per device, reachable as T::Instance() and kept across scene loads.
// The first instance registered wins: a later copy (the start-menu scene loaded again)
// destroys its whole scene object when it is created and does nothing else.
//
//   class GameManager : public Singleton<GameManager> { ... };
template <class T, class Base = Component>
class SingletonOf : public Base {
 public:
  // The registered instance; else an active one found in the loaded scenes; else a new
  // object named after the type with a fresh T on it. Needs a current device.
  static T* Instance() {
    App* app = App::Current();
    return app ? Instance(*app) : nullptr;
  }
  // The same for a named device (components use their own).
  static T* Instance(App& device) {
    App* app = &device;
    App::Scope scope(device);
    Ref<Component>& slot = app->SingletonSlot(typeid(T));
    if (!slot || slot->gameObject().IsDestroyed()) {
      if (T* found = app->FindObjectOfType<T>()) {
        slot = found;
      } else {
        GameObject* object = app->CreateObject(TypeName());
        slot = object->AddComponent<T>();
      }
    }
    return static_cast<T*>(slot.Get());
  }

  // True when this component is the device's instance (a duplicate never is).
  bool IsRegisteredInstance() const {
    const Ref<Component>& slot = this->app().SingletonSlot(typeid(T));
    return slot.Get() == this;
  }

 protected:
  // Subclasses that override Awake call this first and stop when it returns false.
  bool RegisterInstance() {
    App& app = this->app();
    Ref<Component>& slot = app.SingletonSlot(typeid(T));
    if (slot && slot.Get() != this && !slot->gameObject().IsDestroyed()) {
      duplicate_ = true;
      app.Destroy(&this->gameObject());
      return false;
    }
    slot = this;
    app.DontDestroyOnLoad(&this->gameObject());
    return true;
  }
  void Awake() override { RegisterInstance(); }
  bool IsDuplicate() const { return duplicate_; }

 private:
  static std::string TypeName() {
    if (const ComponentType* type = ComponentRegistry::Global().Find(typeid(T))) return type->name;
    return typeid(T).name();
  }
  bool duplicate_ = false;
};

template <class T>
using Singleton = SingletonOf<T, Component>;

// The same rule for a component that also hears the room service's callbacks.
template <class T>
using NetworkSingleton = SingletonOf<T, room::RoomCallbackComponent>;

}  // namespace egress::core
