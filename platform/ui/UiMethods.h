#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace egress::ui {

// What a UI method takes: nothing, one plain value, or an object (a scene object or one
// of its components, written in a scene file as the object's path).
enum class ArgumentKind { None, Int, Float, Bool, String, Object };
// "nothing", "int", "float", "bool", "string", "object": also the scene-file keys.
std::string_view ArgumentKindName(ArgumentKind kind);

struct CallArgument {
  ArgumentKind kind = ArgumentKind::None;
  int32_t intValue = 0;
  float floatValue = 0;
  bool boolValue = false;
  std::string stringValue;
  Ref<GameObject> object;

  static CallArgument Int(int32_t v);
  static CallArgument Float(float v);
  static CallArgument Bool(bool v);
  static CallArgument String(std::string v);
  static CallArgument Object(GameObject* v);
};

// An operation of a component type that scene files may bind to a UI event (a button's
// onClick, a slider's onValueChanged), named "Type.Method".
struct UiMethod {
  std::string typeName;
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::type_index objectType = typeid(GameObject);  // for an Object argument
  // The target object carries the component the method belongs to.
  std::function<bool(GameObject&)> hasTarget;
  // For an Object argument: the object carries what the parameter wants.
  std::function<bool(GameObject&)> acceptsObject;
  std::function<void(GameObject& target, const CallArgument&)> call;

  std::string FullName() const { return typeName + "." + name; }
};

namespace detail {

template <class A, class = void>
struct ArgumentOf {
  static constexpr bool Supported = false;
};
template <>
struct ArgumentOf<int32_t> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::Int;
  static int32_t Get(const CallArgument& a) { return a.intValue; }
};
template <>
struct ArgumentOf<float> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::Float;
  static float Get(const CallArgument& a) { return a.floatValue; }
};
template <>
struct ArgumentOf<bool> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::Bool;
  static bool Get(const CallArgument& a) { return a.boolValue; }
};
template <>
struct ArgumentOf<std::string> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::String;
  static const std::string& Get(const CallArgument& a) { return a.stringValue; }
};
template <>
struct ArgumentOf<GameObject*> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::Object;
  static GameObject* Get(const CallArgument& a) { return a.object.Get(); }
  static bool Accepts(GameObject&) { return true; }
};
// A component parameter: the component of that type on the passed object.
template <class U>
struct ArgumentOf<U*, std::enable_if_t<std::is_base_of_v<Component, U>>> {
  static constexpr bool Supported = true;
  static constexpr ArgumentKind Kind = ArgumentKind::Object;
  static U* Get(const CallArgument& a) {
    GameObject* o = a.object.Get();
    return o ? o->GetComponent<U>() : nullptr;
  }
  static bool Accepts(GameObject& o) { return o.GetComponent<U>() != nullptr; }
};

}  // namespace detail

class UiMethods;

// The methods of one component type, added by its registration:
//   methods.Method("SetGameMode", &StartMenuUiHandler::SetGameMode)
template <class T>
class MethodTable {
 public:
  MethodTable(UiMethods& registry, std::string typeName)
      : registry_(registry), typeName_(std::move(typeName)) {}

  template <class R>
  MethodTable& Method(std::string name, R (T::*fn)()) {
    return Bind<void>(std::move(name), [fn](T& t) { (t.*fn)(); });
  }
  template <class R>
  MethodTable& Method(std::string name, R (T::*fn)() const) {
    return Bind<void>(std::move(name), [fn](T& t) { (t.*fn)(); });
  }
  template <class R, class A>
  MethodTable& Method(std::string name, R (T::*fn)(A)) {
    return Bind<A>(std::move(name), [fn](T& t, auto&& a) { (t.*fn)(a); });
  }
  template <class R, class A>
  MethodTable& Method(std::string name, R (T::*fn)(A) const) {
    return Bind<A>(std::move(name), [fn](T& t, auto&& a) { (t.*fn)(a); });
  }

 private:
  // A method that takes A (void: nothing), called through `call`.
  template <class A, class F>
  MethodTable& Bind(std::string name, F call) {
    UiMethod m;
    m.typeName = typeName_;
    m.name = std::move(name);
    m.hasTarget = [](GameObject& o) { return o.GetComponent<T>() != nullptr; };
    if constexpr (std::is_void_v<A>) {
      m.call = [call](GameObject& target, const CallArgument&) {
        if (T* t = target.GetComponent<T>()) call(*t);
      };
    } else {
      using Traits = detail::ArgumentOf<std::remove_cvref_t<A>>;
      static_assert(Traits::Supported,
                    "a UI method takes nothing, an int32, a float, a bool, a string, a "
                    "GameObject* or a pointer to a component");
      m.argument = Traits::Kind;
      if constexpr (Traits::Kind == ArgumentKind::Object) {
        m.objectType = typeid(std::remove_pointer_t<std::remove_cvref_t<A>>);
        m.acceptsObject = &Traits::Accepts;
      }
      m.call = [call](GameObject& target, const CallArgument& a) {
        if (T* t = target.GetComponent<T>()) call(*t, Traits::Get(a));
      };
    }
    return Add(std::move(m));
  }
  MethodTable& Add(UiMethod m);

  UiMethods& registry_;
  std::string typeName_;
};

// Every UI method scene files may name. Like the component registry it is one table for
// the process and holds no device state. "GameObject.SetActive" (a bool) is built in, so
// a scene can switch panels from its buttons alone.
class UiMethods {
 public:
  static UiMethods& Global();

  template <class T>
  MethodTable<T> Register(std::string typeName) {
    return MethodTable<T>(*this, std::move(typeName));
  }
  // A method added twice keeps the later definition.
  void Add(UiMethod method);
  const UiMethod* Find(std::string_view fullName) const;

 private:
  UiMethods();
  std::map<std::string, std::unique_ptr<UiMethod>, std::less<>> methods_;
};

template <class T>
MethodTable<T>& MethodTable<T>::Add(UiMethod m) {
  registry_.Add(std::move(m));
  return *this;
}

}  // namespace egress::ui

// Registers the UI methods of a component type (in the type's own .cpp, next to its
// EGRESS_REGISTER_COMPONENT):
//   EGRESS_REGISTER_UI_METHODS(LevelManager) {
//     methods.Method("LoadNextPanel", &LevelManager::LoadNextPanel)
//         .Method("LoadLevel", &LevelManager::LoadLevel);
//   }
#define EGRESS_REGISTER_UI_METHODS(Type)                                        \
  static void EgressUiMethods_##Type(::egress::ui::MethodTable<Type>& methods); \
  [[maybe_unused]] static const bool egressUiMethodsRegistered_##Type = [] {    \
    auto table = ::egress::ui::UiMethods::Global().Register<Type>(#Type);       \
    EgressUiMethods_##Type(table);                                              \
    return true;                                                                \
  }();                                                                          \
  static void EgressUiMethods_##Type([[maybe_unused]] ::egress::ui::MethodTable<Type>& methods)
