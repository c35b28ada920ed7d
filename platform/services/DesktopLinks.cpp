/*
 * Carries links and texts out to the desktop. A store identifier is checked, turned into an
 * address and passed to the browser's OpenURL, so it meets the same address test as any other link
 * before the opener starts. Shared texts end in the log.
 */
#include "platform/services/DesktopLinks.h"

#include "platform/engine/Log.h"
#include "platform/services/Launcher.h"

namespace egress {

namespace {
// Outside text in a log line: cut short, and without line breaks that could fake lines.
std::string Shown(const std::string& text) {
  std::string out = text.substr(0, 200);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}
}  // namespace

DesktopBrowser::DesktopBrowser(Log& log, Launch launch) : log_(log), launch_(std::move(launch)) {
  // Calling an empty std::function throws, so a missing launch gets a default here.
  if (!launch_)
    launch_ = [](const std::vector<std::string>& argv, std::string* error) {
      return LaunchDetached(argv, error);
    };
}

bool DesktopBrowser::OpenURL(const std::string& url) {
  if (!IsWebUrl(url)) {
    log_.Warning("Browser: refused to open '" + Shown(url) + "': not an http or https address");
    return false;
  }
  std::string error;
  // True means that the opener started, not that a page appeared.
  if (launch_({Opener, url}, &error)) return true;
  // The address needs no Shown here: IsWebUrl has already ruled out line breaks and more than 2048
  // characters.
  log_.Error("Browser: cannot open " + url + ": " + error);
  return false;
}

void DesktopShareSheet::Share(const std::string& subject, const std::string& text) {
  log_.Info("Share: " + Shown(subject) + " " + Shown(text));
}

bool DesktopAppStore::OpenStorePage(const std::string& appIdentifier) {
  if (!IsAppIdentifier(appIdentifier)) {
    log_.Warning("App store: '" + Shown(appIdentifier) + "' is not an application identifier");
    return false;
  }
  return browser_.OpenURL(StorePageUrl(appIdentifier));
}

}  // namespace egress
