/*
 * Converts a boxed value to the kind a reader asks for. The accessors switch on the kind held,
 * which is the variant's index, so the enum and the variant must list their kinds in the same
 * order. Strings go through the two parsers, which take a whole string or nothing, and fractions
 * bound for an integer go through Truncate. What does not convert becomes zero, false or "".
 */
#include "platform/remoteconfig/ConfigValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace egress::remoteconfig {

namespace {

// A double cut toward zero, held within the 64-bit range (the cast alone is undefined
// outside it).
int64_t Truncate(double v) {
  // NaN compares false with both limits below, so without this line it would reach the cast.
  if (std::isnan(v)) return 0;
  constexpr double Limit = 9223372036854775808.0;  // 2^63
  // 2^63 is one more than the largest int64_t, hence >= here; -2^63 is itself a valid int64_t,
  // hence the strict < below. 1e19 gives 9223372036854775807.
  if (v >= Limit) return std::numeric_limits<int64_t>::max();
  if (v < -Limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// The whole string as a decimal 64-bit integer. "2.5" and "6 " stop before the end and a number
// out of range sets ec, so all of them give nullopt.
std::optional<int64_t> ParseLong(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The whole string as a finite number; "inf", "nan" and partial numbers are not numbers.
std::optional<double> ParseDouble(const std::string& s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Without a format or precision, to_chars writes the fewest digits that read back as the same T. T
// must therefore stay float for a float: 0.1f gives "0.1", but widened to double it would give
// "0.10000000149011612".
template <class T>
std::string Shortest(T v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string Printable(std::string_view text, size_t limit) {
  std::string out;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would count as
  // negative and turn into '?'.
  for (char c : text.substr(0, limit))
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > limit) out += "...";
  return out;
}

const char* ConfigKindName(ConfigKind kind) {
  switch (kind) {
    case ConfigKind::None:
      return "none";
    case ConfigKind::Bool:
      return "bool";
    case ConfigKind::Int:
      return "int";
    case ConfigKind::Long:
      return "long";
    case ConfigKind::Float:
      return "float";
    case ConfigKind::Double:
      return "double";
    case ConfigKind::String:
      return "string";
  }
  return "?";
}

bool ConfigValue::IsNumber() const {
  ConfigKind k = Kind();
  return k == ConfigKind::Int || k == ConfigKind::Long || k == ConfigKind::Float ||
         k == ConfigKind::Double;
}

double ConfigValue::AsDouble() const {
  switch (Kind()) {
    case ConfigKind::Bool:
      return std::get<bool>(data_) ? 1.0 : 0.0;
    case ConfigKind::Int:
      return std::get<int32_t>(data_);
    case ConfigKind::Long:
      return static_cast<double>(std::get<int64_t>(data_));
    case ConfigKind::Float:
      return std::get<float>(data_);
    case ConfigKind::Double:
      return std::get<double>(data_);
    case ConfigKind::String:
      return ParseDouble(std::get<std::string>(data_)).value_or(0.0);
    case ConfigKind::None:
      break;
  }
  return 0.0;
}

int64_t ConfigValue::AsLong() const {
  switch (Kind()) {
    case ConfigKind::Bool:
      return std::get<bool>(data_) ? 1 : 0;
    case ConfigKind::Int:
      return std::get<int32_t>(data_);
    case ConfigKind::Long:
      return std::get<int64_t>(data_);
    case ConfigKind::Float:
      return Truncate(std::get<float>(data_));
    case ConfigKind::Double:
      return Truncate(std::get<double>(data_));
    case ConfigKind::String: {
      const std::string& s = std::get<std::string>(data_);
      // Integers are tried first because a double cannot hold every one above 2^53:
      // "9007199254740993" would come back as 9007199254740992. "2.5" fails here and is cut to 2
      // below.
      if (auto v = ParseLong(s)) return *v;
      return Truncate(ParseDouble(s).value_or(0.0));
    }
    case ConfigKind::None:
      break;
  }
  return 0;
}

bool ConfigValue::AsBool() const {
  switch (Kind()) {
    case ConfigKind::Bool:
      return std::get<bool>(data_);
    case ConfigKind::String: {
      const std::string& s = std::get<std::string>(data_);
      if (s == "true") return true;
      if (s == "false") return false;
      return ParseDouble(s).value_or(0.0) != 0.0;
    }
    case ConfigKind::None:
      return false;
    default:
      // Tested as a double, not as an integer, so that 0.5 is true although AsLong cuts it to 0.
      return AsDouble() != 0.0;
  }
}

std::string ConfigValue::AsString() const {
  switch (Kind()) {
    case ConfigKind::Bool:
      return std::get<bool>(data_) ? "true" : "false";
    case ConfigKind::Int:
      return std::to_string(std::get<int32_t>(data_));
    case ConfigKind::Long:
      return std::to_string(std::get<int64_t>(data_));
    case ConfigKind::Float:
      return Shortest(std::get<float>(data_));
    case ConfigKind::Double:
      return Shortest(std::get<double>(data_));
    case ConfigKind::String:
      return std::get<std::string>(data_);
    case ConfigKind::None:
      break;
  }
  return {};
}

std::string Describe(const ConfigValue& value) {
  std::string kind = ConfigKindName(value.Kind());
  if (value.IsNone()) return kind;
  if (value.Kind() != ConfigKind::String) return kind + " " + value.AsString();
  return kind + " \"" + Printable(value.AsString()) + "\"";
}

}  // namespace egress::remoteconfig
