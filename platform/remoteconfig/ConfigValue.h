#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace egress::remoteconfig {

enum class ConfigKind : uint8_t { None, Bool, Int, Long, Float, Double, String };

const char* ConfigKindName(ConfigKind kind);

// One boxed configuration value: a default the game registers (bool, 32-bit int, 32-bit
// float) or a value the server sent (bool, 64-bit integer, 64-bit float, string).
// Reads convert between kinds, so a value always reads as something sensible:
//   - numbers read as any number; a float read as an integer is cut toward zero and held
//     within the 64-bit range;
//   - bool reads as 1 or 0, a number reads as bool true when it is not zero;
//   - a string reads as bool when it is "true" or "false", as a number when the whole
//     string is one ("6", "2.5"); any other string reads as zero and false;
//   - None (a key nobody set) reads as zero, false and "".
class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(bool v) : data_(v) {}
  ConfigValue(int32_t v) : data_(v) {}
  ConfigValue(int64_t v) : data_(v) {}
  ConfigValue(float v) : data_(v) {}
  ConfigValue(double v) : data_(v) {}
  ConfigValue(std::string v) : data_(std::move(v)) {}
  ConfigValue(const char* v) : data_(std::string(v)) {}

  ConfigKind Kind() const { return static_cast<ConfigKind>(data_.index()); }
  bool IsNone() const { return Kind() == ConfigKind::None; }
  bool IsNumber() const;

  double AsDouble() const;
  int64_t AsLong() const;
  bool AsBool() const;
  // Numbers in their shortest exact form, bools as "true"/"false".
  std::string AsString() const;

  bool operator==(const ConfigValue& other) const = default;

 private:
  std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string> data_;
};

// "int 6", "string \"six\"": for log lines and error messages.
std::string Describe(const ConfigValue& value);

// Text from outside made safe for a log line: control characters become '?', and only the
// first `limit` bytes are kept ("..." marks the cut).
std::string Printable(std::string_view text, size_t limit = 40);

}  // namespace egress::remoteconfig
