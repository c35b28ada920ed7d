/*
 * Reads and range-checks the numbers a nav mesh is built from. One table of names, limits and
 * member pointers serves both the JSON reader and the validator, so a float setting has the same
 * limits in either; tileSize is an int and is handled beside the table. FromJson notes a problem,
 * puts a usable value in its place and reads on, while Validate changes nothing and returns the
 * first problem it meets. The Effective functions turn a size of 0 into one derived from the agent
 * radius.
 */
#include "platform/nav/NavSettings.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace egress::nav {

namespace {

struct Key {
  const char* name;
  double min, max;
  float NavSettings::*member;
};

// The cell sizes admit 0 here because 0 stands for a derived size. A single range cannot exclude
// the gap between 0 and 0.02, so both readers of the table test that separately.
constexpr Key FloatKeys[] = {
    {"agentRadius", 0.05, 5, &NavSettings::agentRadius},
    {"agentHeight", 0.1, 20, &NavSettings::agentHeight},
    {"agentMaxClimb", 0, 5, &NavSettings::agentMaxClimb},
    {"agentMaxSlope", 0, 89, &NavSettings::agentMaxSlope},
    {"cellSize", 0, 1, &NavSettings::cellSize},
    {"cellHeight", 0, 1, &NavSettings::cellHeight},
};

// std::to_string prints six decimals, so 0.05 comes as "0.050000" and is cut to "0.05". For 20 the
// zeros are cut only back to the point, leaving "20.", and then the point goes too.
std::string Range(double min, double max) {
  auto text = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  return text(min) + " and " + text(max);
}

// A number in [min, max], or a problem naming the key.
bool ReadNumber(const nlohmann::json& value, const char* name, double min, double max, double& out,
                std::vector<std::string>& problems) {
  if (!value.is_number()) {
    problems.push_back(std::string("\"") + name + "\" must be a number");
    return false;
  }
  double v = value.get<double>();
  // NaN passes both comparisons, hence the separate test for finite values.
  if (!std::isfinite(v) || v < min || v > max) {
    problems.push_back(std::string("\"") + name + "\" must lie between " + Range(min, max));
    return false;
  }
  out = v;
  return true;
}

}  // namespace

std::string NavSettings::Validate() const {
  for (const Key& key : FloatKeys) {
    float v = this->*(key.member);
    if (!std::isfinite(v) || v < key.min || v > key.max)
      return std::string("\"") + key.name + "\" must lie between " + Range(key.min, key.max);
  }
  if (tileSize < 16 || tileSize > 1024) return "\"tileSize\" must lie between 16 and 1024";
  if ((cellSize > 0 && cellSize < 0.02f) || (cellHeight > 0 && cellHeight < 0.02f))
    return "\"cellSize\" and \"cellHeight\" must be 0 (derived) or at least 0.02";
  if (agentMaxClimb >= agentHeight) return "\"agentMaxClimb\" must be lower than \"agentHeight\"";
  return {};
}

float NavSettings::EffectiveCellSize() const {
  // The default radius of 0.4 gives 0.1. A radius of 0.05 would give 0.0125 and is raised to 0.02;
  // a radius of 5 would give 1.25 and is lowered to 1.
  return cellSize > 0 ? cellSize : std::clamp(agentRadius / 4, 0.02f, 1.0f);
}

float NavSettings::EffectiveCellHeight() const {
  return cellHeight > 0 ? cellHeight : EffectiveCellSize() / 2;
}

NavSettings NavSettings::FromJson(const nlohmann::json& navigation,
                                  std::vector<std::string>& problems) {
  NavSettings s;
  // A null object means that nothing is set: the defaults, and no problem reported.
  if (navigation.is_null()) return s;
  if (!navigation.is_object()) {
    problems.push_back("\"navigation\" must be an object");
    return s;
  }
  for (const auto& item : navigation.items()) {
    const std::string& name = item.key();
    const nlohmann::json& value = item.value();
    double v = 0;
    if (name == "tileSize") {
      // The range is tested before the cast, which drops a fraction: 128.7 becomes 128.
      if (ReadNumber(value, "tileSize", 16, 1024, v, problems)) s.tileSize = static_cast<int>(v);
      continue;
    }
    const Key* key = std::find_if(std::begin(FloatKeys), std::end(FloatKeys),
                                  [&](const Key& k) { return name == k.name; });
    if (key == std::end(FloatKeys)) {
      problems.push_back("unknown key \"" + name + "\"");
      continue;
    }
    if (ReadNumber(value, key->name, key->min, key->max, v, problems))
      s.*(key->member) = static_cast<float>(v);
  }
  if ((s.cellSize > 0 && s.cellSize < 0.02f) || (s.cellHeight > 0 && s.cellHeight < 0.02f)) {
    problems.push_back("\"cellSize\" and \"cellHeight\" must be 0 (derived) or at least 0.02");
    s.cellSize = s.cellHeight = 0;
  }
  // Tested after the loop because the rule joins two keys that may come in either order, or of
  // which only one is given. A height of 0.3 with the default climb of 0.4 ends with a climb of
  // 0.15, half the height and so below it.
  if (s.agentMaxClimb >= s.agentHeight) {
    problems.push_back("\"agentMaxClimb\" must be lower than \"agentHeight\"");
    s.agentMaxClimb = std::min(NavSettings{}.agentMaxClimb, s.agentHeight * 0.5f);
  }
  return s;
}

}  // namespace egress::nav
