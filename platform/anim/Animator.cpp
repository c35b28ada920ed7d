#include "platform/anim/Animator.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress {

namespace {
using Type = AnimatorControllerParameterType;

constexpr std::pair<std::string_view, Type> TypeNames[] = {
    {"Float", Type::Float}, {"Int", Type::Int}, {"Bool", Type::Bool}, {"Trigger", Type::Trigger}};

std::string_view NameOf(Type type) {
  for (const auto& [name, t] : TypeNames)
    if (t == type) return name;
  return "?";
}
}  // namespace

bool Animator::AddParameter(std::string name, Type type, float initial) {
  int id = StringToHash(name);
  if (name.empty() || Find(id) != nullptr) return false;
  AnimatorControllerParameter p;
  p.name = std::move(name);
  p.nameHash = id;
  p.type = type;
  p.floatState.value = type == Type::Float ? initial : 0;
  p.intValue = type == Type::Int ? static_cast<int>(initial) : 0;
  p.boolValue = type == Type::Bool && initial != 0;
  parameters_.push_back(std::move(p));
  return true;
}

AnimatorControllerParameter* Animator::Find(int id) {
  for (auto& p : parameters_)
    if (p.nameHash == id) return &p;
  return nullptr;
}

const AnimatorControllerParameter* Animator::Find(int id) const {
  return const_cast<Animator*>(this)->Find(id);
}

const AnimatorControllerParameter* Animator::Expect(int id, Type type) const {
  const AnimatorControllerParameter* p = Find(id);
  if (p && p->type == type) return p;
  Warn(id, type);
  return nullptr;
}

void Animator::Warn(int id, Type wanted) const {
  if (!warned_.insert(id).second) return;
  const AnimatorControllerParameter* p = Find(id);
  std::string what = p ? "parameter '" + p->name + "' is a " + std::string(NameOf(p->type)) +
                             ", not a " + std::string(NameOf(wanted))
                       : "no parameter with id " + std::to_string(id);
  log().Warning("Animator on '" + gameObject().Path() + "': " + what);
}

AnimatorControllerParameter* Animator::Expect(int id, Type type) {
  return const_cast<AnimatorControllerParameter*>(std::as_const(*this).Expect(id, type));
}

float Animator::GetFloat(int id) const {
  const auto* p = Expect(id, Type::Float);
  return p ? p->floatState.value : 0;
}

void Animator::SetFloat(int id, float value) {
  if (auto* p = Expect(id, Type::Float)) p->floatState = {value, 0};
}

void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
  if (auto* p = Expect(id, Type::Float))
    p->floatState = SmoothDamp(p->floatState, value, dampTime, deltaTime);
}

int Animator::GetInteger(int id) const {
  const auto* p = Expect(id, Type::Int);
  return p ? p->intValue : 0;
}

void Animator::SetInteger(int id, int value) {
  if (auto* p = Expect(id, Type::Int)) p->intValue = value;
}

bool Animator::GetBool(int id) const {
  const AnimatorControllerParameter* p = Find(id);
  if (p && (p->type == Type::Bool || p->type == Type::Trigger)) return p->boolValue;
  Warn(id, Type::Bool);
  return false;
}

void Animator::SetBool(int id, bool value) {
  if (auto* p = Expect(id, Type::Bool)) p->boolValue = value;
}

void Animator::SetTrigger(int id) {
  if (auto* p = Expect(id, Type::Trigger)) p->boolValue = true;
}

void Animator::ResetTrigger(int id) {
  if (auto* p = Expect(id, Type::Trigger)) p->boolValue = false;
}

void Animator::ResetAllTriggers() {
  for (auto& p : parameters_)
    if (p.type == Type::Trigger) p.boolValue = false;
}

int Animator::RaiseEvent(const AnimationEvent& event) {
  if (!isActiveAndEnabled()) return 0;
  int received = 0;
  // A receiver may add or remove components; walk a copy.
  std::vector<std::shared_ptr<Component>> components = gameObject().Components();
  for (const auto& c : components) {
    auto* receiver = dynamic_cast<AnimationEventReceiver*>(c.get());
    if (receiver == nullptr || !c->isActiveAndEnabled()) continue;
    receiver->OnAnimationEvent(event);
    ++received;
  }
  return received;
}

bool Animator::LoadParameters(const Json& list, LoadContext& context) {
  return fields::DecodeList(list, context, [&](const Json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("type")) {
      context.Problem("a parameter needs a \"name\" and a \"type\"");
      return false;
    }
    std::vector<std::pair<std::string_view, int>> names;
    for (const auto& [n, t] : TypeNames)
      names.emplace_back(n, static_cast<int>(t));
    int type = 0;
    if (!fields::DecodeEnum(entry["type"], type, names, context)) return false;
    float initial = 0;
    if (auto d = entry.find("default"); d != entry.end()) {
      if (d->is_boolean()) {
        initial = d->get<bool>() ? 1.0f : 0.0f;
      } else if (!fields::Decode(*d, initial, context)) {
        return false;
      }
    }
    std::string name = entry["name"].get<std::string>();
    if (!AddParameter(name, static_cast<Type>(type), initial)) {
      context.Problem("parameter '" + name + "' is empty, declared twice or shares its id");
      return false;
    }
    return true;
  });
}

EGRESS_REGISTER_COMPONENT(Animator) {
  fields.Field("applyRootMotion", &Animator::applyRootMotion)
      .Custom("parameters",
              [](Animator& a, const Json& j, LoadContext& c) { return a.LoadParameters(j, c); });
}

}  // namespace egress
