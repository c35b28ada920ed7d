/*
 * Keeps the table of component types and turns JSON values into typed fields, noting what is wrong
 * and where. Types are filed by name and by C++ type, and the two Find overloads read those maps.
 * The Decode functions share one contract: on success they write the result and return true, on
 * failure they report through LoadContext::Problem, return false and leave the target as it was.
 * References are only queued by DeferReference, since the object a path names may not exist yet.
 */
#include "platform/engine/ComponentRegistry.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"

namespace egress {

std::string LoadProblem::Text() const {
  std::string text = file;
  if (!object.empty()) text += ": object '" + object + "'";
  if (!component.empty()) text += ": component '" + component + "'";
  if (!field.empty()) text += ": field '" + field + "'";
  return text + ": " + message;
}

void LoadContext::Problem(std::string message) {
  // Problems are collected, not thrown, so one load can report several. Each takes a copy of the
  // context's current position, which must therefore be set before a field is read.
  problems_.push_back({file, object, component, field, std::move(message)});
}

void LoadContext::NameUsed(NameKind kind, const std::string& name) {
  if (name.empty()) return;
  names_.push_back({std::string(kind.text), name, {file, object, component, field, ""}});
}

void LoadContext::DeferReference(const Json& value, Resolve resolve) {
  if (value.is_null()) return;  // an empty reference stays empty
  if (!value.is_string()) {
    Problem("expected a path to an object (a string), got " + std::string(value.type_name()));
    return;
  }
  // The position and base_ are copied because the context moves on to other fields before the path
  // is looked up.
  deferred_.push_back(
      {file, object, component, field, value.get<std::string>(), base_, std::move(resolve)});
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
  // Built on first use, so registrations that run during static initialisation find it ready
  // whatever the order of the source files.
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
  // byName_ owns the type, while byType_ and each created component's type_ hold plain pointers to
  // it. Moving the unique_ptr does not move the object, so ref stays valid.
  ComponentType& ref = *type;
  byType_[ref.type] = &ref;
  byName_[ref.name] = std::move(type);
  return ref;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, type] : byName_)
    names.push_back(name);
  return names;
}

std::shared_ptr<Component> ComponentRegistry::Create(const ComponentType& type) const {
  auto component = type.create();
  component->type_ = &type;
  return component;
}

namespace fields {

namespace {
std::string Got(const Json& j) {
  return std::string(", got ") + j.type_name();
}

// Writes out as it goes, so a bad element leaves the earlier ones filled in; callers pass a local
// array and copy it only on success.
bool Floats(const Json& j, float* out, size_t count, LoadContext& c) {
  if (!j.is_array() || j.size() != count) {
    c.Problem("expected an array of " + std::to_string(count) + " numbers" +
              (j.is_array() ? ", got " + std::to_string(j.size()) + " elements" : Got(j)));
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!j[i].is_number()) {
      c.Problem("element " + std::to_string(i) + " is not a number" + Got(j[i]));
      return false;
    }
    double v = j[i].get<double>();
    // Checked while still a double, because converting a value beyond float's range is undefined:
    // 1e39 stops here.
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
      c.Problem("element " + std::to_string(i) + " is out of range");
      return false;
    }
    out[i] = static_cast<float>(v);
  }
  return true;
}

template <class I>
bool Integer(const Json& j, I& out, LoadContext& c) {
  if (!j.is_number_integer()) {
    c.Problem("expected an integer" + Got(j));
    return false;
  }
  // Unsigned values get their own branch because one above int64_t's maximum would turn negative
  // if read as signed. For an int32_t target, 2147483648 exceeds the limit of 2147483647 and is
  // reported.
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
      c.Problem("integer " + std::to_string(v) + " is out of range");
      return false;
    }
    out = static_cast<I>(v);
    return true;
  }
  auto v = j.get<int64_t>();
  if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
    c.Problem("integer " + std::to_string(v) + " is out of range");
    return false;
  }
  out = static_cast<I>(v);
  return true;
}
}  // namespace

bool Decode(const Json& j, bool& out, LoadContext& c) {
  if (!j.is_boolean()) {
    c.Problem("expected true or false" + Got(j));
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool Decode(const Json& j, int32_t& out, LoadContext& c) {
  return Integer(j, out, c);
}
bool Decode(const Json& j, int64_t& out, LoadContext& c) {
  return Integer(j, out, c);
}

bool Decode(const Json& j, double& out, LoadContext& c) {
  if (!j.is_number()) {
    c.Problem("expected a number" + Got(j));
    return false;
  }
  out = j.get<double>();
  return true;
}

bool Decode(const Json& j, float& out, LoadContext& c) {
  double v = 0;
  if (!Decode(j, v, c)) return false;
  if (std::abs(v) > std::numeric_limits<float>::max()) {
    c.Problem("number is out of range");
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool Decode(const Json& j, LayerMask& out, LoadContext& c) {
  if (!j.is_array()) {
    c.Problem("expected a list of layer names" + Got(j));
    return false;
  }
  // Gathered apart from out, so an unknown name halfway through the list changes nothing. A layer
  // numbered 3 adds 1 << 3 = 8, and naming it twice makes no difference.
  LayerMask mask;
  for (const Json& name : j) {
    auto layer = name.is_string() ? layers::FromName(name.get<std::string>()) : std::nullopt;
    if (!layer) {
      c.Problem("no layer is named " + name.dump());
      return false;
    }
    mask.bits |= 1u << *layer;
  }
  out = mask;
  return true;
}

bool Decode(const Json& j, std::string& out, LoadContext& c) {
  if (!j.is_string()) {
    c.Problem("expected a string" + Got(j));
    return false;
  }
  out = j.get<std::string>();
  return true;
}

bool Decode(const Json& j, Vector3& out, LoadContext& c) {
  float v[3];
  if (!Floats(j, v, 3, c)) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

bool Decode(const Json& j, Vector2& out, LoadContext& c) {
  float v[2];
  if (!Floats(j, v, 2, c)) return false;
  out = {v[0], v[1]};
  return true;
}

bool Decode(const Json& j, Quaternion& out, LoadContext& c) {
  Vector3 euler;
  if (!Decode(j, euler, c)) return false;
  out = Quaternion::Euler(euler);
  return true;
}

bool Decode(const Json& j, Color& out, LoadContext& c) {
  if (j.is_string()) {
    auto color = Color::FromHex(j.get<std::string>());
    if (!color) {
      c.Problem("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + j.get<std::string>() +
                "\"");
      return false;
    }
    out = *color;
    return true;
  }
  // Alpha starts at 1 and Floats fills only the first n entries, so [1, 0, 0] becomes an opaque
  // red.
  float v[4] = {0, 0, 0, 1};
  size_t n = j.is_array() ? j.size() : 0;
  if (n != 3 && n != 4) {
    c.Problem("expected a colour \"#RRGGBB\" or [r, g, b(, a)]" + Got(j));
    return false;
  }
  if (!Floats(j, v, n, c)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// Accepts a member's name or its number, but a number must belong to a listed member, so
// DecodeField never casts an undeclared value to the enumeration.
bool DecodeEnum(const Json& j, int& out, std::span<const std::pair<std::string_view, int>> names,
                LoadContext& c) {
  if (j.is_string()) {
    std::string text = j.get<std::string>();
    for (const auto& [name, value] : names)
      if (name == text) {
        out = value;
        return true;
      }
    std::string known;
    for (const auto& [name, value] : names)
      known += (known.empty() ? "" : ", ") + std::string(name);
    c.Problem("unknown value \"" + text + "\" (one of: " + known + ")");
    return false;
  }
  if (j.is_number_integer()) {
    int v = 0;
    if (!Integer(j, v, c)) return false;
    for (const auto& [name, value] : names)
      if (value == v) {
        out = v;
        return true;
      }
    c.Problem("no member has the value " + std::to_string(v));
    return false;
  }
  c.Problem("expected a member name" + Got(j));
  return false;
}

// Stops at the first element that fails and leaves the report to the callback. Earlier elements
// have been handled by then, so a vector field can end up partly filled; an empty array succeeds.
bool DecodeList(const Json& j, LoadContext& c, const std::function<bool(const Json&)>& each) {
  if (!j.is_array()) {
    c.Problem("expected an array" + Got(j));
    return false;
  }
  for (const auto& element : j)
    if (!each(element)) return false;
  return true;
}

namespace {
// Formats a number for a message: 10.0 gives "10" and 0.5 gives "0.5". Whole values avoid %g,
// which would print 1000000 as 1e+06, and the 1e15 bound keeps the cast within long long.
std::string Number(double v) {
  char text[32];
  if (v == std::floor(v) && std::abs(v) < 1e15)
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  else
    std::snprintf(text, sizeof text, "%g", v);
  return text;
}
}  // namespace

// Both ends are allowed: with 0..10, 10 passes and 12 is reported. FieldTable calls this before
// decoding, so a value outside the range never reaches the member.
bool CheckRange(const Json& j, double min, double max, LoadContext& c) {
  if (!j.is_number()) return true;  // the type check reports it
  double v = j.get<double>();
  if (v < min || v > max) {
    c.Problem("value " + Number(v) + " is outside " + Number(min) + ".." + Number(max));
    return false;
  }
  return true;
}

std::string_view TypeNameOf(std::type_index type) {
  if (const ComponentType* t = ComponentRegistry::Global().Find(type)) return t->name;
  // An unregistered type, such as an interface, falls back to the compiler's own name for it,
  // whose form varies by platform.
  return type.name();
}

}  // namespace fields
}  // namespace egress
