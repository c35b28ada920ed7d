#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Event.h"
#include "platform/ui/UiMethods.h"

namespace egress::ui {

// A call a scene file binds to a UI event: a method of a component on a target object,
// with a fixed argument or, when the file gives none and the method takes what the event
// carries, the event's own value (a slider's new value, an input field's text).
struct PersistentCall {
  Ref<GameObject> target;
  std::string targetPath;  // as written, for messages
  const UiMethod* method = nullptr;
  CallArgument argument;
  bool passEventValue = false;
};

namespace detail {

template <class... Args>
constexpr ArgumentKind EventKind() {
  if constexpr (sizeof...(Args) != 1) {
    return ArgumentKind::None;
  } else {
    using A = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
    if constexpr (ArgumentOf<A>::Supported && ArgumentOf<A>::Kind != ArgumentKind::Object)
      return ArgumentOf<A>::Kind;
    else
      return ArgumentKind::None;
  }
}

template <class... Args>
CallArgument EventValue(const Args&... args) {
  CallArgument value;
  if constexpr (EventKind<Args...>() != ArgumentKind::None) {
    const auto& v = std::get<0>(std::forward_as_tuple(args...));
    value.kind = EventKind<Args...>();
    if constexpr (EventKind<Args...>() == ArgumentKind::Int) value.intValue = v;
    if constexpr (EventKind<Args...>() == ArgumentKind::Float) value.floatValue = v;
    if constexpr (EventKind<Args...>() == ArgumentKind::Bool) value.boolValue = v;
    if constexpr (EventKind<Args...>() == ArgumentKind::String) value.stringValue = v;
  }
  return value;
}

using CallList = std::vector<std::shared_ptr<PersistentCall>>;

void InvokeCalls(const CallList& calls, const CallArgument& eventValue);
// Reads a list of calls from a scene file:
//   [{"target": "Menu", "method": "LevelManager.LoadLevel", "object": "Menu/Level 3/Label"}]
// with at most one of "int", "float", "bool", "string", "object" as the argument.
bool LoadCalls(const Json& j, ArgumentKind eventKind, CallList& out, LoadContext& context);
// A call made in code; "" or what is wrong with it.
std::string AddCall(GameObject& target, std::string_view method, CallArgument argument,
                    ArgumentKind eventKind, CallList& out);

}  // namespace detail

// A UI control's event: the calls bound in the scene file, raised first and in their
// order, then the listeners added in code. Listeners added or removed while it is being
// raised take effect from the next raise.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using Token = typename Event<Args...>::Token;
  static constexpr ArgumentKind ValueKind = detail::EventKind<Args...>();

  Token AddListener(Listener listener) { return listeners_.Subscribe(std::move(listener)); }
  void RemoveListener(Token token) { listeners_.Unsubscribe(token); }
  // Removes the listeners added in code; the scene file's calls stay.
  void RemoveAllListeners() { listeners_.Clear(); }
  bool HasListeners() const { return listeners_.HasSubscribers(); }

  size_t PersistentCallCount() const { return calls_.size(); }
  const PersistentCall& PersistentCallAt(size_t i) const { return *calls_.at(i); }
  // Binds a call as a scene file would; "" or what is wrong with it.
  std::string AddPersistentCall(GameObject& target, std::string_view method,
                                CallArgument argument = {}) {
    return detail::AddCall(target, method, std::move(argument), ValueKind, calls_);
  }

  void Invoke(Args... args) {
    detail::CallList calls = calls_;  // a call may rebind the list
    detail::InvokeCalls(calls, detail::EventValue(args...));
    listeners_.Raise(args...);
  }

  bool Load(const Json& j, LoadContext& context) {
    return detail::LoadCalls(j, ValueKind, calls_, context);
  }

 private:
  detail::CallList calls_;
  Event<Args...> listeners_;
};

// The scene-file loader of a UI event member: fields.Custom("onClick",
// UiEventField(&Button::onClick)).
template <class T, class... Args>
auto UiEventField(UiEvent<Args...> T::*member) {
  return [member](T& owner, const Json& j, LoadContext& context) {
    return (owner.*member).Load(j, context);
  };
}

}  // namespace egress::ui
