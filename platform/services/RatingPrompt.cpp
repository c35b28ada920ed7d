/*
 * Compares the clock with the stored time of the last showing, and shows the prompt when nothing
 * usable is stored or a week has passed. The time lives in the preference store, while the count
 * of showings lives only in this object.
 */
#include "platform/services/RatingPrompt.h"

#include <charconv>
#include <chrono>
#include <string>

#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace egress {

DesktopRatingPrompt::DesktopRatingPrompt(Log& log, prefs::PreferenceStore& store, Clock clock)
    : log_(log), store_(store), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      auto since = std::chrono::system_clock::now().time_since_epoch();
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    };
  }
}

void DesktopRatingPrompt::RequestPrompt() {
  const int64_t now = clock_();
  std::string stored = store_.LoadString(ShownAtKey, "", StoreFile);
  if (!stored.empty()) {
    int64_t last = 0;
    auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), last);
    // The whole text must be a number: "12x" stops at the x and is rejected. Control then falls
    // through to the showing below, which overwrites the bad value.
    if (ec != std::errc() || end != stored.data() + stored.size()) {
      log_.Warning("Rating prompt: the stored " + std::string(ShownAtKey) + " '" +
                   stored.substr(0, 40) + "' is not a time; it counts as never shown");
    } else if (last > now) {
      // The clock went back: start the week from now rather than show too often.
      store_.SaveString(ShownAtKey, std::to_string(now), StoreFile);
      return;
    } else if (now - last < Week) {
      // Week is 604800, so after a showing at 1000 the prompt stays hidden at 605799 and may
      // appear at 605800.
      return;
    }
  }
  // Saved before onShow runs, so a callback that requests the prompt again finds the new time and
  // does not show it twice.
  store_.SaveString(ShownAtKey, std::to_string(now), StoreFile);
  ++shown_;
  log_.Info("Rating prompt shown");
  if (onShow) onShow();
}

}  // namespace egress
