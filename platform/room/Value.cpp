/*
 * Reads, merges, checks and prints boxed values and property tables. The reads hand out
 * references, either into the value or table given or to shared empty constants when the kind or
 * key does not match, so a caller needs no null check but must not keep one past a change to its
 * source. The pose checks recurse through arrays, and Describe builds on ValueTypeName and the
 * typed getters.
 */
#include "platform/room/Value.h"

#include <algorithm>
#include <sstream>

namespace egress::room {

namespace {
const std::string EmptyString;
const Value::Array EmptyArray;
const Value::IntArray EmptyIntArray;
const Value NullValue;
}  // namespace

const char* ValueTypeName(ValueType type) {
  // Type() is the variant's index cast to the enum, so the enumerators and the variant's
  // alternatives must stay in the same order.
  switch (type) {
    case ValueType::Null:
      return "null";
    case ValueType::Bool:
      return "bool";
    case ValueType::Byte:
      return "byte";
    case ValueType::Int:
      return "int";
    case ValueType::Long:
      return "long";
    case ValueType::Float:
      return "float";
    case ValueType::Double:
      return "double";
    case ValueType::String:
      return "string";
    case ValueType::Vector3:
      return "Vector3";
    case ValueType::Quaternion:
      return "Quaternion";
    case ValueType::Array:
      return "array";
    case ValueType::IntArray:
      return "int array";
  }
  return "unknown";
}

const std::string& Value::AsString() const {
  const auto* p = std::get_if<std::string>(&data_);
  return p ? *p : EmptyString;
}

const Value::Array& Value::AsArray() const {
  const auto* p = std::get_if<Array>(&data_);
  return p ? *p : EmptyArray;
}

const Value::IntArray& Value::AsIntArray() const {
  const auto* p = std::get_if<IntArray>(&data_);
  return p ? *p : EmptyIntArray;
}

const Value& GetValue(const Properties& props, const std::string& key) {
  auto it = props.find(key);
  return it == props.end() ? NullValue : it->second;
}

void MergeProperties(Properties& target, const Properties& change) {
  for (const auto& [key, value] : change) {
    // Only a null at the top level removes a key, and removing an absent one does nothing; a null
    // inside an array is stored with it.
    if (value.IsNull()) {
      target.erase(key);
    } else {
      target[key] = value;
    }
  }
}

std::string Describe(const Value& value) {
  std::ostringstream out;
  out << ValueTypeName(value.Type());
  switch (value.Type()) {
    case ValueType::Null:
      break;
    case ValueType::Bool:
      out << (value.AsBool() ? " true" : " false");
      break;
    case ValueType::Byte:
      // Without the cast a uint8_t would print as a character: 65 as A.
      out << ' ' << int(value.AsByte());
      break;
    case ValueType::Int:
      out << ' ' << value.AsInt();
      break;
    case ValueType::Long:
      out << ' ' << value.AsLong();
      break;
    case ValueType::Float:
      out << ' ' << value.AsFloat();
      break;
    case ValueType::Double:
      out << ' ' << value.AsDouble();
      break;
    case ValueType::String:
      out << " \"" << value.AsString() << '"';
      break;
    case ValueType::Vector3:
      out << ' ' << value.AsVector3();
      break;
    case ValueType::Quaternion: {
      auto q = value.AsQuaternion();
      out << " (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
      break;
    }
    case ValueType::Array:
      // Only the count is shown, so an array of three reads "array[3]".
      out << '[' << value.AsArray().size() << ']';
      break;
    case ValueType::IntArray:
      out << '[' << value.AsIntArray().size() << ']';
      break;
  }
  return out.str();
}

bool PosesAreFinite(const Value& value) {
  switch (value.Type()) {
    case ValueType::Vector3:
      return value.AsVector3().IsFinite();
    case ValueType::Quaternion:
      return value.AsQuaternion().IsFinite();
    case ValueType::Array:
      // Picks the array overload, which calls back here for each element and so reaches nested
      // arrays.
      return PosesAreFinite(value.AsArray());
    default:
      // A plain float or double passes even when it is NaN.
      return true;
  }
}

bool PosesAreFinite(const Value::Array& values) {
  return std::all_of(values.begin(), values.end(),
                     [](const Value& v) { return PosesAreFinite(v); });
}

bool PosesAreFinite(const Properties& props) {
  return std::all_of(props.begin(), props.end(),
                     [](const auto& kv) { return PosesAreFinite(kv.second); });
}

}  // namespace egress::room
