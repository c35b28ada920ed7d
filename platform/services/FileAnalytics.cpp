/*
 * Turns each event into one JSON object and appends it as a line, opening the file anew for every
 * event so that nothing stays open in between.
 */
#include "platform/services/FileAnalytics.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

namespace egress {

FileAnalytics::FileAnalytics(Log& log, std::filesystem::path file, Clock clock)
    : Analytics(log), file_(std::move(file)), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      auto since = std::chrono::system_clock::now().time_since_epoch();
      return std::chrono::duration<double>(since).count();
    };
  }
}

void FileAnalytics::Send(const AnalyticsEvent& event) {
  if (!enabled_) return;
  nlohmann::json line = {{"time", clock_()}, {"event", event.name}};
  if (!event.parameters.empty()) {
    // A repeated key keeps its last value: a=1 then a=2 writes {"a":2}.
    nlohmann::json parameters = nlohmann::json::object();
    for (const auto& [key, value] : event.parameters)
      parameters[key] = value;
    line["parameters"] = std::move(parameters);
  }
  std::error_code ec;
  // The error code goes unread, since a missing folder shows up as a failed stream below.
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << line.dump() << '\n';
  // Buffered output may fail only when flushed, so the stream is tested afterwards.
  out.flush();
  bool ok = static_cast<bool>(out);
  if (!ok && !failing_) log_.Error("Analytics: cannot write " + file_.string());
  // A success resets this, so a later fault is logged again.
  failing_ = !ok;
}

}  // namespace egress
