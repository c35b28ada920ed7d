#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/services/Links.h"

namespace egress {

class Log;

// The desktop's browser: the desktop's opener (xdg-open) started with the address as its
// one argument, never through a shell.
class DesktopBrowser : public SystemBrowser {
 public:
  using Launch = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;
  static constexpr const char* Opener = "xdg-open";

  // launch: how the opener is started (LaunchDetached unless a test gives another).
  explicit DesktopBrowser(Log& log, Launch launch = {});
  bool OpenURL(const std::string& url) override;

 private:
  Log& log_;
  Launch launch_;
};

// A desktop has no share sheet: the text is written to the log, for the player to copy.
class DesktopShareSheet : public ShareSheet {
 public:
  explicit DesktopShareSheet(Log& log) : log_(log) {}
  void Share(const std::string& subject, const std::string& text) override;

 private:
  Log& log_;
};

// The store page, opened in the desktop's browser.
class DesktopAppStore : public AppStore {
 public:
  DesktopAppStore(Log& log, SystemBrowser& browser, std::string pageBase)
      : AppStore(std::move(pageBase)), log_(log), browser_(browser) {}
  bool OpenStorePage(const std::string& appIdentifier) override;

 private:
  Log& log_;
  SystemBrowser& browser_;
};

}  // namespace egress
