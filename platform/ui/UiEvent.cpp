/*
 * Turns the call lists of scene files into bound UI method calls and runs them when an event is
 * raised. Loading has two stages: names and argument kinds are checked at once, while target and
 * object paths are handed to deferred callbacks that fill in the same shared PersistentCall later.
 * Code that already holds a live object goes through the same checks without the deferral. Raising
 * walks the list in order and passes each method either its fixed argument or the event's value,
 * as decided when the call was bound.
 */
#include "platform/ui/UiEvent.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"

namespace egress::ui::detail {

namespace {

// The kinds a scene file can spell as a key. None is left out, so a "nothing" key is reported as
// unknown.
constexpr ArgumentKind ValueKinds[] = {ArgumentKind::Int, ArgumentKind::Float, ArgumentKind::Bool,
                                       ArgumentKind::String, ArgumentKind::Object};

// Whether a method fits the argument a call gives; "" or what is wrong. A call that gives
// none passes the event's value when the method takes that kind.
std::string CheckArgument(const UiMethod& method, ArgumentKind given, ArgumentKind eventKind,
                          bool& passEventValue) {
  passEventValue = false;
  std::string name = "'" + method.FullName() + "'";
  // Tested before the event's kind so that a method without an argument fits an event that carries
  // a value: None equals None, and the value is simply not passed on.
  if (given == method.argument) return "";
  if (given == ArgumentKind::None && method.argument == eventKind) {
    passEventValue = true;
    return "";
  }
  if (method.argument == ArgumentKind::None)
    return name + " takes no argument, not " + std::string(ArgumentKindName(given));
  std::string kind(ArgumentKindName(method.argument));
  if (given == ArgumentKind::None) return name + " takes " + kind + ": give \"" + kind + "\"";
  // Kinds are not converted. An "int" key for a method that takes a float ends here with "takes
  // float, not int", even if the number would fit.
  return name + " takes " + kind + ", not " + std::string(ArgumentKindName(given));
}

bool TargetFits(const UiMethod& method, GameObject& target, std::string& error) {
  if (method.hasTarget(target)) return true;
  error = "object '" + target.Path() + "' has no " + method.typeName;
  return false;
}

bool ObjectFits(const UiMethod& method, GameObject& object, std::string& error) {
  // An empty acceptsObject accepts every object. The test has to come first, since calling an
  // empty std::function throws.
  if (!method.acceptsObject || method.acceptsObject(object)) return true;
  error =
      "object '" + object.Path() + "' has no " + std::string(fields::TypeNameOf(method.objectType));
  return false;
}

// Fills only the field that belongs to the kind. The caller drops the whole call when this returns
// false.
bool DecodeArgument(const Json& value, ArgumentKind kind, CallArgument& out, LoadContext& c) {
  out.kind = kind;
  switch (kind) {
    case ArgumentKind::Int:
      return fields::Decode(value, out.intValue, c);
    case ArgumentKind::Float:
      return fields::Decode(value, out.floatValue, c);
    case ArgumentKind::Bool:
      return fields::Decode(value, out.boolValue, c);
    case ArgumentKind::String:
      return fields::Decode(value, out.stringValue, c);
    default:
      return true;  // objects are resolved once the whole file is built
  }
}

// One call of a file's list; null with a problem reported when it cannot be read.
std::shared_ptr<PersistentCall> LoadCall(const Json& j, ArgumentKind eventKind, LoadContext& c) {
  if (!j.is_object()) {
    c.Problem("a call must be an object with \"target\" and \"method\"");
    return nullptr;
  }
  auto method = j.find("method");
  auto target = j.find("target");
  if (method == j.end() || !method->is_string() || target == j.end() || !target->is_string()) {
    c.Problem("a call needs \"target\" (an object's path) and \"method\" (\"Type.Method\")");
    return nullptr;
  }
  // Shared because the deferred callbacks below keep their own reference and write to the call
  // after it has gone into the list.
  auto call = std::make_shared<PersistentCall>();
  call->method = UiMethods::Global().Find(method->get<std::string>());
  if (call->method == nullptr) {
    c.Problem("no UI method '" + method->get<std::string>() + "'");
    return nullptr;
  }
  ArgumentKind given = ArgumentKind::None;
  const Json* value = nullptr;
  // Every key besides the two names must be an argument kind, so a misspelt key rejects the call
  // instead of being ignored.
  for (const auto& item : j.items()) {
    const std::string& key = item.key();
    const Json& v = item.value();
    if (key == "method" || key == "target") continue;
    auto kind = std::find_if(std::begin(ValueKinds), std::end(ValueKinds),
                             [&](ArgumentKind k) { return ArgumentKindName(k) == key; });
    if (kind == std::end(ValueKinds)) {
      c.Problem("unknown key \"" + key + "\" in a call");
      return nullptr;
    }
    // Reached by a second argument key, for example "int" next to "bool".
    if (value != nullptr) {
      c.Problem("a call takes at most one argument");
      return nullptr;
    }
    given = *kind;
    value = &v;
  }
  if (std::string error = CheckArgument(*call->method, given, eventKind, call->passEventValue);
      !error.empty()) {
    c.Problem(error);
    return nullptr;
  }
  // Without an argument key, value is null and the argument keeps kind None. The check above has
  // then made sure that the method takes nothing or that passEventValue is set.
  if (value && !DecodeArgument(*value, given, call->argument, c)) return nullptr;
  call->targetPath = target->get<std::string>();
  // The call is returned before its target is known. If the object lacks the component, target
  // stays null and InvokeCalls skips the call with a warning.
  c.DeferReference(*target, [call](GameObject* t, LoadContext& ctx) {
    if (std::string error; TargetFits(*call->method, *t, error))
      call->target = t;
    else
      ctx.Problem(error);
  });
  if (given == ArgumentKind::Object) {
    c.DeferReference(*value, [call](GameObject* o, LoadContext& ctx) {
      if (std::string error; ObjectFits(*call->method, *o, error))
        call->argument.object = o;
      else
        ctx.Problem(error);
    });
  }
  return call;
}

}  // namespace

// The list must not change during the loop, as an append could invalidate its iterators.
// UiEvent::Invoke therefore passes a copy, which also keeps each call alive while it runs.
void InvokeCalls(const CallList& calls, const CallArgument& eventValue) {
  for (const auto& call : calls) {
    GameObject* target = call->target.Get();
    if (target == nullptr) {
      // There may be no current App, in which case the call is skipped without a message.
      if (App* app = App::Current())
        app->log().Warning("UI call '" + call->method->FullName() + "' skipped: object '" +
                           call->targetPath + "' is gone");
      continue;
    }
    call->method->call(*target, call->passEventValue ? eventValue : call->argument);
  }
}

// Loading replaces whatever the list held, and a value that is not an array leaves it empty. A bad
// entry does not stop the others: with three entries and a faulty second, two are bound and the
// result is false.
bool LoadCalls(const Json& j, ArgumentKind eventKind, CallList& out, LoadContext& context) {
  out.clear();
  if (!j.is_array()) {
    context.Problem("expected a list of calls, got " + std::string(j.type_name()));
    return false;
  }
  bool ok = true;
  for (const auto& entry : j) {
    auto call = LoadCall(entry, eventKind, context);
    if (call)
      out.push_back(std::move(call));
    else
      ok = false;
  }
  return ok;
}

std::string AddCall(GameObject& target, std::string_view method, CallArgument argument,
                    ArgumentKind eventKind, CallList& out) {
  auto call = std::make_shared<PersistentCall>();
  call->method = UiMethods::Global().Find(method);
  if (call->method == nullptr) return "no UI method '" + std::string(method) + "'";
  std::string error = CheckArgument(*call->method, argument.kind, eventKind, call->passEventValue);
  // TargetFits runs only while error is empty, so an argument error is not overwritten. The list
  // is untouched on every early return.
  if (!error.empty() || !TargetFits(*call->method, target, error)) return error;
  // Only an object that is present is checked, so plain values and null objects pass.
  if (GameObject* o = argument.object.Get(); o && !ObjectFits(*call->method, *o, error))
    return error;
  call->target = &target;
  call->targetPath = target.Path();
  call->argument = std::move(argument);
  out.push_back(std::move(call));
  return "";
}

}  // namespace egress::ui::detail
