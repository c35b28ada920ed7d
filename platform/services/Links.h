#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace egress {

// Opens web pages in the system browser: only http and https addresses (IsWebUrl); any
// other is refused and OpenURL answers false.
class SystemBrowser {
 public:
  virtual ~SystemBrowser() = default;
  virtual bool OpenURL(const std::string& url) = 0;
};

// Hands a text to the system's share sheet (messages, mail, social apps).
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void Share(const std::string& subject, const std::string& text) = 0;
};

// The application's page in the app store.
class AppStore {
 public:
  explicit AppStore(std::string pageBase) : pageBase_(std::move(pageBase)) {}
  virtual ~AppStore() = default;
  // The page's web address: the store's address for apps followed by the identifier.
  std::string StorePageUrl(std::string_view appIdentifier) const;
  // False for an identifier that is not of the reverse-domain form "com.studio.game".
  virtual bool OpenStorePage(const std::string& appIdentifier) = 0;
  static bool IsAppIdentifier(std::string_view id);

 private:
  std::string pageBase_;
};

// Test doubles: they keep what was asked and refuse what the real ones refuse.
class RecordingBrowser : public SystemBrowser {
 public:
  bool OpenURL(const std::string& url) override;
  std::vector<std::string> opened;
  std::vector<std::string> refused;
};

class RecordingShareSheet : public ShareSheet {
 public:
  void Share(const std::string& subject, const std::string& text) override {
    shared.emplace_back(subject, text);
  }
  std::vector<std::pair<std::string, std::string>> shared;  // subject, text
};

class RecordingAppStore : public AppStore {
 public:
  using AppStore::AppStore;
  bool OpenStorePage(const std::string& appIdentifier) override;
  std::vector<std::string> opened;  // identifiers
};

}  // namespace egress
