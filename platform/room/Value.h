#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::room {

// The kinds a boxed value can hold. Each kind stays distinct on the wire, so an int32
// written by one peer is an int32 (not an int64 or a byte) on every other peer.
enum class ValueType : uint8_t {
  Null,
  Bool,
  Byte,
  Int,
  Long,
  Float,
  Double,
  String,
  Vector3,
  Quaternion,
  Array,
  IntArray,
};

const char* ValueTypeName(ValueType type);

// A boxed value: a room or player property, an event payload, a remote-call argument.
// The typed getters never fail: a value of another kind reads as that type's zero
// (an int asked for as float gives 0.0, a string asked for as int gives 0).
class Value {
 public:
  using Array = std::vector<Value>;
  using IntArray = std::vector<int32_t>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(uint8_t v) : data_(v) {}
  Value(int32_t v) : data_(v) {}
  Value(int64_t v) : data_(v) {}
  Value(float v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(egress::Vector3 v) : data_(v) {}
  Value(egress::Quaternion v) : data_(v) {}
  Value(Array v) : data_(std::move(v)) {}
  Value(IntArray v) : data_(std::move(v)) {}

  ValueType Type() const { return static_cast<ValueType>(data_.index()); }
  bool IsNull() const { return Type() == ValueType::Null; }

  bool AsBool() const { return Get<bool>(); }
  uint8_t AsByte() const { return Get<uint8_t>(); }
  int32_t AsInt() const { return Get<int32_t>(); }
  int64_t AsLong() const { return Get<int64_t>(); }
  float AsFloat() const { return Get<float>(); }
  double AsDouble() const { return Get<double>(); }
  const std::string& AsString() const;
  egress::Vector3 AsVector3() const { return Get<egress::Vector3>(); }
  egress::Quaternion AsQuaternion() const { return Get<egress::Quaternion>(); }
  const Array& AsArray() const;
  const IntArray& AsIntArray() const;

  bool operator==(const Value& other) const = default;

 private:
  template <class T>
  T Get() const {
    const T* p = std::get_if<T>(&data_);
    return p ? *p : T{};
  }

  std::variant<std::monostate, bool, uint8_t, int32_t, int64_t, float, double, std::string,
               egress::Vector3, egress::Quaternion, Array, IntArray>
      data_;
};

// Room and player properties: string keys, boxed values. A null value in a change
// removes the key.
using Properties = std::map<std::string, Value>;

// Typed reads of a property table; a missing key reads as the type's zero.
const Value& GetValue(const Properties& props, const std::string& key);
inline bool GetBool(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsBool();
}
inline uint8_t GetByte(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsByte();
}
inline int32_t GetInt(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsInt();
}
inline int64_t GetLong(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsLong();
}
inline float GetFloat(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsFloat();
}
inline double GetDouble(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsDouble();
}
inline const std::string& GetString(const Properties& p, const std::string& k) {
  return GetValue(p, k).AsString();
}

// Applies a change to a table: null values remove their key, others overwrite.
void MergeProperties(Properties& target, const Properties& change);

// False when a position or rotation inside (at any depth) holds a NaN or an infinity,
// which no peer's pose can be.
bool PosesAreFinite(const Value& value);
bool PosesAreFinite(const Value::Array& values);
bool PosesAreFinite(const Properties& props);

// A short readable form for logs ("int 3", "string \"eu\"").
std::string Describe(const Value& value);

}  // namespace egress::room
