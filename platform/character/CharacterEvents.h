#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "platform/engine/App.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::character {

class Ability;
class Attribute;
class Item;
struct ItemType;

// The name of a notification that kit components raise on their object, typed with the
// values it carries, so that a handler registered by name cannot take the wrong values.
template <class... Args>
struct EventName {
  std::string_view text;
};

// The kit's notifications. Each is raised on the object whose component it concerns.
namespace events {
// Health: amount, hit position, force, attacker (may be null).
inline constexpr EventName<float, Vector3, Vector3, GameObject*> OnDamage{"OnDamage"};
// Health: amount healed.
inline constexpr EventName<float> OnHeal{"OnHeal"};
// Health reached zero: hit position, force, attacker (may be null).
inline constexpr EventName<Vector3, Vector3, GameObject*> OnDeath{"OnDeath"};
// Respawner: the position and rotation the character came back at.
inline constexpr EventName<Vector3, Quaternion> OnRespawn{"OnRespawn"};
// An ability started (true) or stopped (false).
inline constexpr EventName<Ability&, bool> OnAbilityActive{"OnAbilityActive"};
// An attribute's value or bounds changed.
inline constexpr EventName<const Attribute&> OnAttributeChanged{"OnAttributeChanged"};
// A use of an item spent ammunition: the item, the ammunition type, the amount left loaded.
inline constexpr EventName<const Item&, const ItemType&, int> OnItemUseConsumableItemIdentifier{
    "OnItemUseConsumableItemIdentifier"};
// The amount held of an item type changed: the type and its new amount.
inline constexpr EventName<const ItemType&, int> OnInventoryAdjustItemIdentifierAmount{
    "OnInventoryAdjustItemIdentifierAmount"};
}  // namespace events

// Handlers of the kit's notifications, registered by name on one object. Kit components
// raise their notifications here; game components register here (the avatar's inventory
// handler of "OnItemUseConsumableItemIdentifier", the display's ability handler). The
// component is added to the object by the first registration.
class CharacterEvents : public Component {
 public:
  template <class... Args>
  using Handler = typename Event<Args...>::Handler;
  using Token = uint64_t;

  template <class... Args>
  static Token Register(GameObject& object, EventName<Args...> name, Handler<Args...> handler) {
    auto* hub = object.GetComponent<CharacterEvents>();
    if (hub == nullptr) hub = object.AddComponent<CharacterEvents>();
    Event<Args...>* event = hub->Slot(name, true);
    return event ? event->Subscribe(std::move(handler)) : 0;
  }
  template <class... Args>
  static void Unregister(GameObject& object, EventName<Args...> name, Token token) {
    if (auto* hub = object.GetComponent<CharacterEvents>())
      if (Event<Args...>* event = hub->Slot(name, false)) event->Unsubscribe(token);
  }
  // Calls the handlers registered for the name on the object; none registered, nothing.
  template <class... Args, class... Given>
  static void Raise(GameObject& object, EventName<Args...> name, Given&&... args) {
    if (auto* hub = object.GetComponent<CharacterEvents>())
      if (Event<Args...>* event = hub->Slot(name, false))
        event->Raise(std::forward<Given>(args)...);
  }

 private:
  struct Entry {
    std::type_index signature;
    std::shared_ptr<void> event;
  };

  // The event of a name (made when asked to create it); null when there is none, or (with
  // a log line) when the name is taken by a notification that carries other values.
  template <class... Args>
  Event<Args...>* Slot(EventName<Args...> name, bool create) {
    std::type_index signature = typeid(Event<Args...>);
    auto it = events_.find(name.text);
    if (it == events_.end()) {
      if (!create) return nullptr;
      auto event = std::make_shared<Event<Args...>>();
      it = events_.emplace(std::string(name.text), Entry{signature, std::move(event)}).first;
    }
    if (it->second.signature != signature) {
      ReportMismatch(name.text);
      return nullptr;
    }
    return static_cast<Event<Args...>*>(it->second.event.get());
  }
  void ReportMismatch(std::string_view name) const;

  std::map<std::string, Entry, std::less<>> events_;
};

}  // namespace egress::character
