#pragma once

#include <cstdint>
#include <functional>

namespace egress {

class Log;
namespace prefs {
class PreferenceStore;
}

// The system's "rate this game" prompt. The game only asks for it; the prompt decides
// itself whether to appear.
class RatingPrompt {
 public:
  virtual ~RatingPrompt() = default;
  virtual void RequestPrompt() = 0;
};

// Appears at most once a week, remembering when it last did in the preference store
// (store file "Platform", key "RatingPromptShownAt", seconds since 1970 as text). A
// desktop has no native prompt: showing it writes a log line and calls onShow, which a
// window can use to draw its own.
class DesktopRatingPrompt : public RatingPrompt {
 public:
  static constexpr int64_t Week = 7 * 24 * 3600;
  static constexpr const char* StoreFile = "Platform";
  static constexpr const char* ShownAtKey = "RatingPromptShownAt";
  using Clock = std::function<int64_t()>;  // wall-clock seconds since 1970

  DesktopRatingPrompt(Log& log, prefs::PreferenceStore& store, Clock clock = {});
  void RequestPrompt() override;
  int shownCount() const { return shown_; }
  std::function<void()> onShow;

 private:
  Log& log_;
  prefs::PreferenceStore& store_;
  Clock clock_;
  int shown_ = 0;
};

class RecordingRatingPrompt : public RatingPrompt {
 public:
  void RequestPrompt() override { ++requests; }
  int requests = 0;
};

}  // namespace egress
