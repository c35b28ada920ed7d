/*
 * Turns the text of a configuration document into typed values, and checks them against the
 * defaults. ParseDocument refuses the whole document at the first fault, testing the cheap bound
 * on size before it parses and the bounds on keys and strings afterwards. LeaveOutMismatches is
 * milder: it runs on values already parsed and removes just the entries whose family differs from
 * their default's. Both name keys through Quoted, so that text from a document passes through
 * Printable before it lands in a message.
 */
#include "platform/remoteconfig/ConfigDocument.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace egress::remoteconfig {

namespace {

using Json = nlohmann::json;

std::string Quoted(std::string_view key) {
  return "\"" + Printable(key) + "\"";
}

// One entry of "values" as a boxed value, or nothing with the reason.
std::optional<ConfigValue> ToValue(const std::string& key, const Json& j,
                                   const DocumentLimits& limits, std::string& error) {
  if (j.is_boolean()) return ConfigValue(j.get<bool>());
  // This test must come before is_number_integer, which is also true for unsigned numbers. The
  // parser stores integers without a minus sign as unsigned; 9223372036854775808, one past the
  // int64_t maximum, therefore becomes a double instead of wrapping to a negative number.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return ConfigValue(static_cast<double>(u));
    return ConfigValue(static_cast<int64_t>(u));
  }
  if (j.is_number_integer()) return ConfigValue(j.get<int64_t>());
  if (j.is_number_float()) return ConfigValue(j.get<double>());
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.size() > limits.maxStringBytes) {
      error = "key " + Quoted(key) + " holds a string longer than " +
              std::to_string(limits.maxStringBytes) + " bytes";
      return std::nullopt;
    }
    return ConfigValue(s);
  }
  error = "key " + Quoted(key) + " holds " + (j.is_null() ? "null" : j.type_name()) +
          ", not a bool, number or string";
  return std::nullopt;
}

// Integers and floats share one family, so a fetched 6 is accepted where the default is 6.5, while
// a fetched "6" is not.
const char* Family(const ConfigValue& v) {
  if (v.IsNumber()) return "number";
  if (v.Kind() == ConfigKind::Bool) return "bool";
  if (v.Kind() == ConfigKind::String) return "string";
  return "nothing";
}

}  // namespace

std::optional<ConfigValues> ParseDocument(std::string_view text, std::string& error,
                                          const DocumentLimits& limits) {
  if (text.size() > limits.maxBytes) {
    error = "document is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return std::nullopt;
  }
  // Anything nested deeper than the limit is dropped while parsing, never built.
  bool tooDeep = false;
  // The root has depth 0, "values" depth 1 and its entries depth 2. Returning false only drops the
  // element without failing the parse, so the flag is what turns the loss into a refusal.
  auto keepShallow = [&](int depth, Json::parse_event_t, Json&) {
    if (depth <= limits.maxDepth) return true;
    tooDeep = true;
    return false;
  };
  Json doc = Json::parse(text.begin(), text.end(), keepShallow, /*allow_exceptions=*/false);
  // Exceptions are off, so a syntax error shows up as a discarded result. It is tested before the
  // depth flag, and a document with both faults is reported as invalid JSON.
  if (doc.is_discarded()) {
    error = "document is not valid JSON";
    return std::nullopt;
  }
  if (tooDeep) {
    error = "document is nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    error = "document is not a JSON object";
    return std::nullopt;
  }
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) {
    error = "document has no object \"values\"";
    return std::nullopt;
  }
  if (values->size() > limits.maxKeys) {
    error = "document holds more than " + std::to_string(limits.maxKeys) + " values";
    return std::nullopt;
  }
  ConfigValues out;
  for (const auto& [key, j] : values->items()) {
    if (key.empty() || key.size() > limits.maxKeyBytes) {
      error = "key " + Quoted(key) + " is empty or longer than " +
              std::to_string(limits.maxKeyBytes) + " bytes";
      return std::nullopt;
    }
    auto value = ToValue(key, j, limits, error);
    // ToValue has already filled in the error.
    if (!value) return std::nullopt;
    out.emplace(key, std::move(*value));
  }
  return out;
}

std::vector<std::string> LeaveOutMismatches(ConfigValues& values, const ConfigValues& defaults) {
  std::vector<std::string> problems;
  for (auto it = values.begin(); it != values.end();) {
    auto d = defaults.find(it->first);
    // A key without a default, or whose default holds nothing, has no family to match and stays.
    if (d == defaults.end() || d->second.IsNone() ||
        std::string_view(Family(it->second)) == Family(d->second)) {
      ++it;
      continue;
    }
    // The line is built before the erase, which destroys the key and value it quotes.
    problems.push_back("key " + Quoted(it->first) + " holds " + Describe(it->second) +
                       " where its default is a " + Family(d->second));
    it = values.erase(it);
  }
  return problems;
}

}  // namespace egress::remoteconfig
