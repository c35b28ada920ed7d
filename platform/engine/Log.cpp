/*
 * Sends one device's lines to as many as three places: the capture list, standard error and the
 * sink. Capture comes before the switch and level tests, so it also holds lines the other two
 * never get.
 */
#include "platform/engine/Log.h"

#include <cstdlib>
#include <iostream>

namespace egress {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

Log::Log(std::string deviceName) : deviceName_(std::move(deviceName)) {
  forcedOn_ = ForcedOnByEnvironment();
}

void Log::Write(LogLevel level, std::string_view message) {
  if (capturing_) {
    std::string line(LogLevelName(level));
    line += ": ";
    line += message;
    captured_.push_back(std::move(line));
  }
  if (!Enabled() || level < minimum_) return;
  if (echo_) {
    std::cerr << '[' << deviceName_ << "] " << LogLevelName(level) << ": " << message << '\n';
  }
  // The sink gets the bare message, with the level as a separate argument and no device name.
  if (sink_) sink_(level, message);
}

bool Log::Contains(std::string_view fragment) const {
  for (const auto& line : captured_)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

bool Log::ForcedOnByEnvironment() {
  const char* value = std::getenv("EGRESS_LOG");
  // Just the exact text "0" counts as off; "00" or "false" would still force output on.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace egress
