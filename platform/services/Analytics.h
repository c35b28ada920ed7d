#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace egress {

class Log;

struct AnalyticsEvent {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> parameters;
  bool operator==(const AnalyticsEvent&) const = default;
};

// Named events about how the game is played ("map3", "PlayerNos" with "NoOfPlayers").
// Names of events and parameters are 1 to 40 letters, digits and underscores, starting
// with a letter; anything else is refused with an error line and not sent.
class Analytics {
 public:
  explicit Analytics(Log& log) : log_(log) {}
  virtual ~Analytics() = default;
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  void LogEvent(std::string_view name,
                std::vector<std::pair<std::string, int64_t>> parameters = {});
  void LogEvent(std::string_view name, std::string parameter, int64_t value) {
    LogEvent(name, {{std::move(parameter), value}});
  }

  static bool IsValidName(std::string_view name);

 protected:
  virtual void Send(const AnalyticsEvent& event) = 0;
  Log& log_;
};

// Keeps the events for tests.
class RecordingAnalytics : public Analytics {
 public:
  using Analytics::Analytics;
  std::vector<AnalyticsEvent> events;

 protected:
  void Send(const AnalyticsEvent& event) override { events.push_back(event); }
};

}  // namespace egress
