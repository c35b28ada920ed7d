/*
 * Keeps the process-wide table of UI methods that scene files name as "Type.Method", and builds
 * the tagged values passed to them. Registrations reach Add through MethodTable, and event loading
 * looks names up with Find and holds on to the pointer, so entries live on the heap and are not
 * removed.
 */
#include "platform/ui/UiMethods.h"

namespace egress::ui {

std::string_view ArgumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "nothing";
    case ArgumentKind::Int:
      return "int";
    case ArgumentKind::Float:
      return "float";
    case ArgumentKind::Bool:
      return "bool";
    case ArgumentKind::String:
      return "string";
    case ArgumentKind::Object:
      return "object";
  }
  // Reached only by a value outside the enumerators.
  return "nothing";
}

CallArgument CallArgument::Int(int32_t v) {
  CallArgument a;
  a.kind = ArgumentKind::Int;
  a.intValue = v;
  return a;
}
CallArgument CallArgument::Float(float v) {
  CallArgument a;
  a.kind = ArgumentKind::Float;
  a.floatValue = v;
  return a;
}
CallArgument CallArgument::Bool(bool v) {
  CallArgument a;
  a.kind = ArgumentKind::Bool;
  a.boolValue = v;
  return a;
}
CallArgument CallArgument::String(std::string v) {
  CallArgument a;
  a.kind = ArgumentKind::String;
  a.stringValue = std::move(v);
  return a;
}
CallArgument CallArgument::Object(GameObject* v) {
  CallArgument a;
  a.kind = ArgumentKind::Object;
  a.object = v;
  return a;
}

// Built on first use, so static initialisers in other .cpp files can register methods in whatever
// order they run.
UiMethods& UiMethods::Global() {
  static UiMethods registry;
  return registry;
}

// Written by hand because MethodTable looks for a component, while this method belongs to the
// object itself and fits every target.
UiMethods::UiMethods() {
  UiMethod setActive;
  setActive.typeName = "GameObject";
  setActive.name = "SetActive";
  setActive.argument = ArgumentKind::Bool;
  setActive.hasTarget = [](GameObject&) { return true; };
  setActive.call = [](GameObject& target, const CallArgument& a) { target.SetActive(a.boolValue); };
  Add(std::move(setActive));
}

void UiMethods::Add(UiMethod method) {
  std::string key = method.FullName();
  auto& slot = methods_[key];
  if (slot)
    *slot = std::move(method);  // calls already bound keep their pointer
  else
    slot = std::make_unique<UiMethod>(std::move(method));
}

const UiMethod* UiMethods::Find(std::string_view fullName) const {
  // The map's std::less<> compares the string_view directly, without building a std::string.
  auto it = methods_.find(fullName);
  return it == methods_.end() ? nullptr : it->second.get();
}

}  // namespace egress::ui
