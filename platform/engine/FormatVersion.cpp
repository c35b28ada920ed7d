/*
 * Tests the "format" value for kind and lower bound before comparing it with the newest version,
 * and reports through the returned text.
 */
#include "platform/engine/FormatVersion.h"

namespace egress {

std::string CheckFormatVersion(const nlohmann::json& document, int newest) {
  if (!document.is_object()) return {};
  auto format = document.find("format");
  if (format == document.end()) return {};
  // The kind is tested first because get would throw on a text.
  if (!format->is_number_integer() || format->get<int64_t>() < 1)
    return "\"format\" must be a whole number from 1, not " + format->dump();
  const int64_t version = format->get<int64_t>();
  if (version > newest) {
    return "format " + std::to_string(version) + " is newer than this build reads (up to " +
           std::to_string(newest) + "); a newer version of the game wrote it";
  }
  return {};
}

}  // namespace egress
