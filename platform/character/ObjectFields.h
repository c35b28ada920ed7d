#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/ComponentRegistry.h"

namespace egress::character {

// Reads the members of one JSON object inside a list field of a scene file ("attributes",
// "itemTypes"), reporting each problem under the field's name and the element's place:
// "field 'attributes[1].maxValue': expected a number, got string". Keys that are never
// read are reported as unknown when the reader finishes.
class ObjectFields;
bool ReadObjectList(const Json& list, LoadContext& context,
                    const std::function<void(ObjectFields&)>& each);

class ObjectFields {
 public:
  ObjectFields(const Json& object, LoadContext& context, std::string place);
  ~ObjectFields();
  ObjectFields(const ObjectFields&) = delete;
  ObjectFields& operator=(const ObjectFields&) = delete;

  // The member, decoded into out when present; a missing required member is a problem.
  template <class T>
  ObjectFields& Read(std::string_view key, T& out, bool required = false) {
    if (const Json* value = Member(key, required)) Decode(key, *value, out);
    return *this;
  }
  // A numeric member that must lie in [min, max].
  template <class T>
  ObjectFields& Read(std::string_view key, T& out, double min, double max) {
    if (const Json* value = Member(key, false))
      if (InRange(key, *value, min, max)) Decode(key, *value, out);
    return *this;
  }
  // A member that is itself a list of objects, read element by element.
  ObjectFields& ReadList(std::string_view key, const std::function<void(ObjectFields&)>& each);
  // A problem about the element as a whole, or about one of its members.
  void Problem(std::string message, std::string_view key = {});
  // No problem was found in this element (unknown keys included).
  bool Ok();

 private:
  const Json* Member(std::string_view key, bool required);
  template <class T>
  void Decode(std::string_view key, const Json& value, T& out) {
    std::string saved = Enter(key);
    if (!fields::DecodeField(value, out, context_)) ok_ = false;
    context_.field = saved;
  }
  bool InRange(std::string_view key, const Json& value, double min, double max);
  std::string Enter(std::string_view key);
  void ReportUnknownKeys();

  const Json& object_;
  LoadContext& context_;
  std::string place_;
  std::set<std::string, std::less<>> seen_;
  bool ok_ = true;
  bool finished_ = false;
};

// Runs each for every element of a list field that is an object, and reports other shapes;
// each element is named after the field being read: "attributes[2]". Each reads the
// members it knows and keeps the element when Ok() says so. True when nothing was wrong.
bool ReadObjectList(const Json& list, LoadContext& context,
                    const std::function<void(ObjectFields&)>& each);

}  // namespace egress::character
