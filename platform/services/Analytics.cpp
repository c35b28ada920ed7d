/*
 * Every event passes the name checks here before it reaches the virtual Send: its own name first,
 * then each parameter's. The first bad name drops the whole event with one error line, so a
 * subclass gets no half-valid event from LogEvent.
 */
#include "platform/services/Analytics.h"

#include <cctype>

#include "platform/engine/Log.h"

namespace egress {

bool Analytics::IsValidName(std::string_view name) {
  // The casts matter: isalpha is undefined for a negative char.
  if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

void Analytics::LogEvent(std::string_view name,
                         std::vector<std::pair<std::string, int64_t>> parameters) {
  auto refuse = [&](std::string_view what) {
    // At most 60 bytes of a refused name are logged, however long it is.
    std::string shown(what.substr(0, 60));
    log_.Error("Analytics: refused the event '" + std::string(name.substr(0, 60)) + "': '" + shown +
               "' is not a name of letters, digits and '_'");
  };
  if (!IsValidName(name)) return refuse(name);
  for (const auto& [key, value] : parameters)
    if (!IsValidName(key)) return refuse(key);
  Send({std::string(name), std::move(parameters)});
}

}  // namespace egress
