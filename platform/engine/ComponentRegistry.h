#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {

class GameObject;
using Json = nlohmann::json;

// One thing wrong with a scene or template file, with where it is.
struct LoadProblem {
  std::string file;
  std::string object;     // path of the object, "" for the file as a whole
  std::string component;  // type name, "" when not about a component
  std::string field;      // field name, "" when not about a field
  std::string message;
  // "levels/Level0.json: object 'Level/Door': component 'DoorHandler': field 'id': ..."
  std::string Text() const;
};

// The table a text field names an entry of ("sound group", "clip"), kept outside the scene
// files: loading cannot see the table, so it notes each name for a checker that can.
struct NameKind {
  std::string_view text;
};

// One such name in a file, with where it stands (`message` empty).
struct NamedEntry {
  std::string kind;
  std::string name;
  LoadProblem where;
};

// What a field loader knows and may report while one file is being built.
class LoadContext {
 public:
  std::string file;
  std::string object;
  std::string component;
  std::string field;

  void Problem(std::string message);
  const std::vector<LoadProblem>& Problems() const { return problems_; }
  bool HasProblems() const { return !problems_.empty(); }
  // A field's value names an entry of a table of this kind; an empty name names nothing.
  void NameUsed(NameKind kind, const std::string& name);
  const std::vector<NamedEntry>& NamesUsed() const { return names_; }

  // A reference field: the path is looked up once every object of the file exists.
  using Resolve = std::function<void(GameObject* target, LoadContext& context)>;
  void DeferReference(const Json& value, Resolve resolve);

 private:
  friend class SceneBuilder;
  struct Deferred {
    std::string file, object, component, field, path;
    GameObject* base;  // template root that relative paths start from; null in a scene
    Resolve resolve;
  };
  GameObject* base_ = nullptr;
  std::vector<LoadProblem> problems_;
  std::vector<NamedEntry> names_;
  std::vector<Deferred> deferred_;
};

// The names of an enumeration's members as scene files write them. Specialise it next
// to the enumeration:
//   template <> struct EnumNames<DoorHandler::DoorType> {
//     static constexpr std::pair<std::string_view, DoorHandler::DoorType> items[] = {...};
//   };
template <class E>
struct EnumNames;

namespace fields {
// Readers of the plain value types; each reports what is wrong and returns false.
bool Decode(const Json& j, bool& out, LoadContext& c);
bool Decode(const Json& j, int32_t& out, LoadContext& c);
bool Decode(const Json& j, int64_t& out, LoadContext& c);
bool Decode(const Json& j, float& out, LoadContext& c);
bool Decode(const Json& j, double& out, LoadContext& c);
bool Decode(const Json& j, std::string& out, LoadContext& c);
bool Decode(const Json& j, Vector3& out, LoadContext& c);     // [x, y, z]
bool Decode(const Json& j, Vector2& out, LoadContext& c);     // [x, y]
bool Decode(const Json& j, Quaternion& out, LoadContext& c);  // Euler degrees [x, y, z]
bool Decode(const Json& j, Color& out, LoadContext& c);       // "#RRGGBB[AA]" or [r, g, b, a]
bool Decode(const Json& j, LayerMask& out, LoadContext& c);   // ["Default", "Enemy"]: layer names
bool DecodeEnum(const Json& j, int& out, std::span<const std::pair<std::string_view, int>> names,
                LoadContext& c);
bool DecodeList(const Json& j, LoadContext& c, const std::function<bool(const Json&)>& each);
// Numeric range check for fields declared with Range().
bool CheckRange(const Json& j, double min, double max, LoadContext& c);
std::string_view TypeNameOf(std::type_index type);

template <class>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

template <class M>
bool DecodeField(const Json& j, M& out, LoadContext& c);

template <class T>
void Assign(Ref<T>& out, GameObject* target, LoadContext& c);

template <class M>
bool DecodeField(const Json& j, M& out, LoadContext& c) {
  if constexpr (IsVector<M>::value) {
    out.clear();
    // Reference elements keep their address until every reference is resolved.
    if constexpr (IsRef<typename M::value_type>::value) {
      size_t count = 0;
      if (!DecodeList(j, c, [&](const Json&) { return ++count, true; })) return false;
      out.resize(count);
      size_t i = 0;
      return DecodeList(j, c, [&](const Json& e) { return DecodeField(e, out[i++], c); });
    } else {
      return DecodeList(j, c, [&](const Json& e) {
        typename M::value_type v{};
        if (!DecodeField(e, v, c)) return false;
        out.push_back(std::move(v));
        return true;
      });
    }
  } else if constexpr (IsRef<M>::value) {
    c.DeferReference(j, [&out](GameObject* target, LoadContext& ctx) { Assign(out, target, ctx); });
    return true;
  } else if constexpr (std::is_enum_v<M>) {
    std::vector<std::pair<std::string_view, int>> names;
    for (const auto& [name, value] : EnumNames<M>::items)
      names.emplace_back(name, static_cast<int>(value));
    int v = 0;
    if (!DecodeEnum(j, v, names, c)) return false;
    out = static_cast<M>(v);
    return true;
  } else {
    return Decode(j, out, c);
  }
}

}  // namespace fields

// How one component type is made and how its fields are read from a file.
struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const Json&, LoadContext&)> load;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view field) const;
};

template <class T>
class FieldTable {
 public:
  explicit FieldTable(ComponentType& type) : type_(type) {}

  // A field read from the file into a member (of T or of a base it shares with others);
  // the member's type decides how.
  template <class M, class B>
  requires std::is_base_of_v<B, T> FieldTable& Field(std::string name, M B::*member) {
    type_.fields.push_back(
        {std::move(name), [member](Component& c, const Json& j, LoadContext& ctx) {
           return fields::DecodeField(j, static_cast<T&>(c).*member, ctx);
         }});
    return *this;
  }
  // A numeric field that must lie in [min, max].
  template <class M, class B>
  requires std::is_base_of_v<B, T> FieldTable& Field(std::string name, M B::*member, double min,
                                                     double max) {
    static_assert(std::is_arithmetic_v<M>);
    type_.fields.push_back(
        {std::move(name), [member, min, max](Component& c, const Json& j, LoadContext& ctx) {
           return fields::CheckRange(j, min, max, ctx) &&
                  fields::DecodeField(j, static_cast<T&>(c).*member, ctx);
         }});
    return *this;
  }
  // A text field, or a list of texts, whose values name entries of a table of `kind`.
  template <class M, class B>
  requires std::is_base_of_v<B, T> FieldTable& Field(std::string name, M B::*member,
                                                     NameKind kind) {
    static_assert(std::is_same_v<M, std::string> || std::is_same_v<M, std::vector<std::string>>);
    type_.fields.push_back(
        {std::move(name), [member, kind](Component& c, const Json& j, LoadContext& ctx) {
           M& value = static_cast<T&>(c).*member;
           if (!fields::DecodeField(j, value, ctx)) return false;
           if constexpr (std::is_same_v<M, std::string>) {
             ctx.NameUsed(kind, value);
           } else {
             for (const std::string& each : value)
               ctx.NameUsed(kind, each);
           }
           return true;
         }});
    return *this;
  }
  // A field written through the component's setter, for values whose change it must hear.
  template <class M>
  FieldTable& Property(std::string name, void (T::*set)(M)) {
    type_.fields.push_back({std::move(name), [set](Component& c, const Json& j, LoadContext& ctx) {
                              std::decay_t<M> value{};
                              if (!fields::DecodeField(j, value, ctx)) return false;
                              (static_cast<T&>(c).*set)(value);
                              return true;
                            }});
    return *this;
  }
  // A numeric one that must lie in [min, max].
  template <class M>
  FieldTable& Property(std::string name, void (T::*set)(M), double min, double max) {
    static_assert(std::is_arithmetic_v<M>);
    type_.fields.push_back(
        {std::move(name), [set, min, max](Component& c, const Json& j, LoadContext& ctx) {
           M value{};
           if (!fields::CheckRange(j, min, max, ctx) || !fields::DecodeField(j, value, ctx))
             return false;
           (static_cast<T&>(c).*set)(value);
           return true;
         }});
    return *this;
  }
  // A field read by a function of the component's own (for values kept in another form).
  FieldTable& Custom(std::string name, std::function<bool(T&, const Json&, LoadContext&)> load) {
    type_.fields.push_back({std::move(name), [load](Component& c, const Json& j, LoadContext& ctx) {
                              return load(static_cast<T&>(c), j, ctx);
                            }});
    return *this;
  }

 private:
  ComponentType& type_;
};

// Every component type a file may name. Type information is the same for every device,
// so there is one registry for the process; it holds no device state.
class ComponentRegistry {
 public:
  static ComponentRegistry& Global();

  template <class T>
  FieldTable<T> Register(std::string name) {
    auto type = std::make_unique<ComponentType>();
    type->name = std::move(name);
    type->type = typeid(T);
    type->create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
    ComponentType& ref = Add(std::move(type));
    return FieldTable<T>(ref);
  }
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(std::type_index type) const;
  std::vector<std::string> Names() const;
  // Builds a component of the named type, stamped with its type.
  std::shared_ptr<Component> Create(const ComponentType& type) const;

 private:
  ComponentType& Add(std::unique_ptr<ComponentType> type);
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, const ComponentType*> byType_;
};

namespace fields {
template <class T>
void Assign(Ref<T>& out, GameObject* target, LoadContext& c) {
  if constexpr (std::is_same_v<T, GameObject>) {
    out = target;
  } else {
    T* component = target->GetComponent<T>();
    if (component == nullptr) {
      c.Problem("object '" + target->Path() + "' has no " + std::string(TypeNameOf(typeid(T))));
      return;
    }
    out = component;
  }
}
}  // namespace fields

}  // namespace egress

// Registers a component type under its own name, with its fields:
//   EGRESS_REGISTER_COMPONENT(DoorHandler) {
//     fields.Field("doorId", &DoorHandler::doorId).Field("speed", &DoorHandler::speed, 0, 10);
//   }
#define EGRESS_REGISTER_COMPONENT(Type)                                       \
  static void EgressFields_##Type(::egress::FieldTable<Type>& fields);        \
  [[maybe_unused]] static const bool egressRegistered_##Type = [] {           \
    auto table = ::egress::ComponentRegistry::Global().Register<Type>(#Type); \
    EgressFields_##Type(table);                                               \
    return true;                                                              \
  }();                                                                        \
  static void EgressFields_##Type([[maybe_unused]] ::egress::FieldTable<Type>& fields)
