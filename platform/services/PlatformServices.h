#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/services/Analytics.h"
#include "platform/services/Links.h"
#include "platform/services/Localization.h"
#include "platform/services/ProfanityFilter.h"
#include "platform/services/RatingPrompt.h"

namespace egress {

class App;

// The outside services of one device, reached as app.Service<PlatformServices>(): each
// an interface whose desktop implementation is made on first use, and which a test (or
// another platform) replaces with Use:
//   auto& events = services.Use(std::make_unique<RecordingAnalytics>(app.log()));
//
// Desktop implementations and their data:
//   analytics      FileAnalytics, data folder/analytics.jsonl, off until switched on
//   localization   TableLocalization from localization.json
//   profanity      WordListProfanityFilter from profanity.txt
//   browser        DesktopBrowser (xdg-open)
//   shareSheet     DesktopShareSheet (the log)
//   appStore       DesktopAppStore, the store page address from links.json ("storePage")
//   ratingPrompt   DesktopRatingPrompt, once a week at the most
// A data file is taken from the levels folder when it is there, else from this module's
// data folder.
class PlatformServices {
 public:
  explicit PlatformServices(App& app);
  ~PlatformServices();

  Analytics& analytics();
  Localization& localization();
  ProfanityFilter& profanity();
  SystemBrowser& browser();
  ShareSheet& shareSheet();
  AppStore& appStore();
  RatingPrompt& ratingPrompt();

  template <class T>
  T& Use(std::unique_ptr<T> service);

  // Where a data file of this module is read from.
  std::filesystem::path DataFile(std::string_view name) const;

 private:
  App& app_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<Localization> localization_;
  std::unique_ptr<ProfanityFilter> profanity_;
  std::unique_ptr<SystemBrowser> browser_;
  std::unique_ptr<ShareSheet> shareSheet_;
  std::unique_ptr<AppStore> appStore_;
  std::unique_ptr<RatingPrompt> ratingPrompt_;
};

template <class T>
T& PlatformServices::Use(std::unique_ptr<T> service) {
  T& ref = *service;
  if constexpr (std::is_base_of_v<Analytics, T>) {
    analytics_ = std::move(service);
  } else if constexpr (std::is_base_of_v<Localization, T>) {
    localization_ = std::move(service);
  } else if constexpr (std::is_base_of_v<ProfanityFilter, T>) {
    profanity_ = std::move(service);
  } else if constexpr (std::is_base_of_v<SystemBrowser, T>) {
    browser_ = std::move(service);
  } else if constexpr (std::is_base_of_v<ShareSheet, T>) {
    shareSheet_ = std::move(service);
  } else if constexpr (std::is_base_of_v<AppStore, T>) {
    appStore_ = std::move(service);
  } else {
    static_assert(std::is_base_of_v<RatingPrompt, T>, "not an outside service");
    ratingPrompt_ = std::move(service);
  }
  return ref;
}

}  // namespace egress
