#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/remoteconfig/ConfigValue.h"

namespace egress::remoteconfig {

// Key to value: the defaults, the values fetched and the values active.
using ConfigValues = std::map<std::string, ConfigValue>;

// Bounds on a configuration document; everything past them is refused, not cut.
struct DocumentLimits {
  size_t maxBytes = 64 * 1024;  // the whole document
  int maxDepth = 8;             // nesting of objects and arrays (valid documents need 2)
  size_t maxKeys = 1024;        // entries of "values"
  size_t maxKeyBytes = 128;
  size_t maxStringBytes = 4096;  // one string value
};

// A configuration document is one JSON object with an object "values" of key to bool,
// number or string:
//   {"values": {"MaxPlayers": 6, "IsAccessible": true, "EnemySpeed": 6.5}}
// Other top-level keys are ignored, so the server may add fields later. Integers become
// 64-bit integers, other numbers 64-bit floats. Returns the values, or nothing with
// `error` naming the fault ("not valid JSON", "key \"X\" holds null", ...).
std::optional<ConfigValues> ParseDocument(std::string_view text, std::string& error,
                                          const DocumentLimits& limits = {});

// A fetched value for a key that has a default must be of the default's family: a number
// for a number, a bool for a bool, a string for a string. Leaves out of `values` every one
// that is not, so that its key reads as its default while the others keep theirs, and
// returns one line for each, naming the key.
std::vector<std::string> LeaveOutMismatches(ConfigValues& values, const ConfigValues& defaults);

}  // namespace egress::remoteconfig
