#pragma once

#include <filesystem>
#include <functional>

#include "platform/services/Analytics.h"

namespace egress {

// The desktop's analytics: each event as one JSON line appended to a file in the user's
// data folder,
//   {"time":1767225600.25,"event":"PlayerNos","parameters":{"NoOfPlayers":3}}
// with the wall-clock time in seconds since 1970 (UTC). Off until switched on, so that
// tests and tools write nothing unless they ask.
class FileAnalytics : public Analytics {
 public:
  static constexpr const char* FileName = "analytics.jsonl";
  using Clock = std::function<double()>;

  FileAnalytics(Log& log, std::filesystem::path file, Clock clock = {});

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  const std::filesystem::path& file() const { return file_; }

 protected:
  void Send(const AnalyticsEvent& event) override;

 private:
  std::filesystem::path file_;
  Clock clock_;
  bool enabled_ = false;
  bool failing_ = false;  // one line for a lasting fault, not one per event
};

}  // namespace egress
