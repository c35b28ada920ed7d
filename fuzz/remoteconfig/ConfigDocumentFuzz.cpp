// Feeds arbitrary bytes to the remote configuration document reader, as a device reads a
// fetched answer: a document is taken whole within its limits or refused with a reason,
// every value it yields reads as each kind, and written out again it reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/remoteconfig/ConfigDocument.h"

namespace {

using egress::remoteconfig::ConfigKind;
using egress::remoteconfig::ConfigValue;
using egress::remoteconfig::ConfigValues;

void Require(bool condition) {
  if (!condition) std::abort();
}

// A number written as text reads back as the same number.
void ReadsAsItsText(const ConfigValue& value) {
  ConfigValue text(value.AsString());
  if (value.Kind() == ConfigKind::Long) Require(text.AsLong() == value.AsLong());
  if (value.Kind() == ConfigKind::Double) Require(text.AsDouble() == value.AsDouble());
}

nlohmann::json ToJson(const ConfigValue& value) {
  switch (value.Kind()) {
    case ConfigKind::Bool:
      return value.AsBool();
    case ConfigKind::Long:
      return value.AsLong();
    case ConfigKind::Double:
      return value.AsDouble();
    case ConfigKind::String:
      return value.AsString();
    default:
      std::abort();  // a document yields no other kind
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const egress::remoteconfig::DocumentLimits limits;
  std::string error;
  auto values = egress::remoteconfig::ParseDocument(
      std::string_view(reinterpret_cast<const char*>(data), size), error, limits);
  if (!values) {
    Require(!error.empty());  // a refusal says why
    return 0;
  }
  Require(values->size() <= limits.maxKeys);
  nlohmann::json again;
  auto& written = again["values"] = nlohmann::json::object();
  for (const auto& [key, value] : *values) {
    Require(!key.empty() && key.size() <= limits.maxKeyBytes);
    if (value.Kind() == ConfigKind::String)
      Require(value.AsString().size() <= limits.maxStringBytes);
    if (value.Kind() == ConfigKind::Double) Require(std::isfinite(value.AsDouble()));
    value.AsLong();
    value.AsBool();
    Require(!Describe(value).empty());
    ReadsAsItsText(value);
    written[key] = ToJson(value);
  }

  // The game's defaults hold each family once; a refusal names the key.
  static const ConfigValues defaults = {{"MaxPlayers", int32_t{4}},
                                        {"IsAccessible", true},
                                        {"EnemySpeed", 6.5f},
                                        {"Greeting", "hello"}};
  // Each value of the wrong family goes alone, named; what stays fits its defaults.
  ConfigValues kept = *values;
  const auto problems = egress::remoteconfig::LeaveOutMismatches(kept, defaults);
  Require(kept.size() + problems.size() == values->size());
  for (const auto& problem : problems)
    Require(problem.find("key \"") == 0);
  Require(egress::remoteconfig::LeaveOutMismatches(kept, defaults).empty());

  // Numbers may come out longer than they went in ("1e5" as "100000.0").
  auto unbounded = limits;
  unbounded.maxBytes = SIZE_MAX;
  auto reread = egress::remoteconfig::ParseDocument(again.dump(), error, unbounded);
  Require(reread && *reread == *values);
  return 0;
}
