/*
 * Walks one JSON object member by member: each lookup notes its key, points the shared context's
 * field at the member while it is decoded or checked, then puts the old field back. A problem
 * lowers ok_, which stays down for good. Keys not noted by the time Ok() or the destructor runs
 * become problems themselves, so a caller reads all its members before it asks Ok().
 */
#include "platform/character/ObjectFields.h"

namespace egress::character {

ObjectFields::ObjectFields(const Json& object, LoadContext& context, std::string place)
    : object_(object), context_(context), place_(std::move(place)) {
  if (!object_.is_object()) {
    Problem(std::string("expected an object, got ") + object_.type_name());
    // The wrong shape is the one problem reported for such an element; Ok() then just returns
    // false.
    finished_ = true;
  }
}

ObjectFields::~ObjectFields() {
  if (!finished_) ReportUnknownKeys();
}

const Json* ObjectFields::Member(std::string_view key, bool required) {
  // Noted before the lookup, so that a key the reader asks for never counts as unknown.
  seen_.emplace(key);
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end()) {
    if (required) Problem("is missing", key);
    return nullptr;
  }
  return &*it;
}

std::string ObjectFields::Enter(std::string_view key) {
  std::string saved = context_.field;
  // Place "attributes[1]" and key "maxValue" give "attributes[1].maxValue"; the caller must put
  // the returned field back.
  context_.field = place_ + "." + std::string(key);
  return saved;
}

ObjectFields& ObjectFields::ReadList(std::string_view key,
                                     const std::function<void(ObjectFields&)>& each) {
  if (const Json* value = Member(key, false)) {
    std::string saved = Enter(key);
    if (!ReadObjectList(*value, context_, each)) ok_ = false;
    context_.field = saved;
  }
  return *this;
}

bool ObjectFields::InRange(std::string_view key, const Json& value, double min, double max) {
  std::string saved = Enter(key);
  bool inRange = fields::CheckRange(value, min, max, context_);
  context_.field = saved;
  if (!inRange) ok_ = false;
  return inRange;
}

void ObjectFields::Problem(std::string message, std::string_view key) {
  std::string saved = context_.field;
  context_.field = key.empty() ? place_ : place_ + "." + std::string(key);
  context_.Problem(std::move(message));
  context_.field = saved;
  ok_ = false;
}

void ObjectFields::ReportUnknownKeys() {
  // Set first, so that the destructor does not report the same keys again after Ok().
  finished_ = true;
  if (!object_.is_object()) return;
  for (const auto& [key, value] : object_.items())
    if (!seen_.contains(key)) Problem("unknown key '" + key + "'");
}

bool ObjectFields::Ok() {
  if (!finished_) ReportUnknownKeys();
  return ok_;
}

bool ReadObjectList(const Json& list, LoadContext& context,
                    const std::function<void(ObjectFields&)>& each) {
  if (!list.is_array()) {
    context.Problem(std::string("expected a list, got ") + list.type_name());
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < list.size(); ++i) {
    // context.field still names the list itself here, since each reader restores it; otherwise the
    // names would pile up from element to element.
    ObjectFields element(list[i], context, context.field + "[" + std::to_string(i) + "]");
    if (list[i].is_object()) each(element);  // each ends with element.Ok() to keep it
    ok = element.Ok() && ok;
  }
  return ok;
}

}  // namespace egress::character
