/*
 * Makes each service when its accessor is first called and hands out the same object from then on,
 * unless Use puts another in its place. Use destroys the object it replaces, so replacements
 * belong before anyone keeps a reference to the old one.
 */
#include "platform/services/PlatformServices.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/services/DesktopLinks.h"
#include "platform/services/FileAnalytics.h"

namespace egress {

PlatformServices::PlatformServices(App& app) : app_(app) {}
// Members are destroyed in reverse order of declaration, so the app store goes before the browser
// it refers to.
PlatformServices::~PlatformServices() = default;

std::filesystem::path PlatformServices::DataFile(std::string_view name) const {
  std::error_code ec;
  auto own = app_.LevelsDirectory() / name;
  // With ec given, a failed lookup counts as absent instead of throwing. The fallback path is
  // returned unchecked, and whoever opens it finds out whether it exists.
  if (std::filesystem::exists(own, ec)) return own;
  return std::filesystem::path(EGRESS_SERVICES_DATA_DIR) / name;
}

Analytics& PlatformServices::analytics() {
  if (!analytics_)
    analytics_ =
        std::make_unique<FileAnalytics>(app_.log(), app_.DataDirectory() / FileAnalytics::FileName);
  return *analytics_;
}

Localization& PlatformServices::localization() {
  if (!localization_) {
    auto table = std::make_unique<TableLocalization>(app_.log());
    auto file = DataFile("localization.json");
    // The table is kept even when the file is unreadable; Get then returns the terms themselves.
    if (!table->Load(file)) app_.log().Error("Localization: cannot read " + file.string());
    localization_ = std::move(table);
  }
  return *localization_;
}

ProfanityFilter& PlatformServices::profanity() {
  if (!profanity_) {
    auto filter = std::make_unique<WordListProfanityFilter>(app_.log());
    // Load logs its own failure. The filter is kept anyway and, with no words, matches only the
    // extraWords of a call.
    filter->Load(DataFile("profanity.txt"));
    profanity_ = std::move(filter);
  }
  return *profanity_;
}

SystemBrowser& PlatformServices::browser() {
  if (!browser_) browser_ = std::make_unique<DesktopBrowser>(app_.log());
  return *browser_;
}

ShareSheet& PlatformServices::shareSheet() {
  if (!shareSheet_) shareSheet_ = std::make_unique<DesktopShareSheet>(app_.log());
  return *shareSheet_;
}

AppStore& PlatformServices::appStore() {
  if (!appStore_) {
    auto file = DataFile("links.json");
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened also gives a discarded value here, so it takes the same error
    // branch as wrong content.
    nlohmann::json links = nlohmann::json::parse(in, nullptr, false);
    std::string base;
    if (links.is_object() && links.contains("storePage") && links["storePage"].is_string())
      base = links["storePage"].get<std::string>();
    else
      app_.log().Error(file.string() + ": expected {\"storePage\": \"https://...\"}");
    // The store keeps a reference to the browser of this moment, so a replacement browser must be
    // set before the first call. If the base is empty, the address is the bare identifier, which
    // DesktopBrowser refuses.
    appStore_ = std::make_unique<DesktopAppStore>(app_.log(), browser(), base);
  }
  return *appStore_;
}

RatingPrompt& PlatformServices::ratingPrompt() {
  if (!ratingPrompt_)
    ratingPrompt_ = std::make_unique<DesktopRatingPrompt>(app_.log(), app_.prefs());
  return *ratingPrompt_;
}

}  // namespace egress
