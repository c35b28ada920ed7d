/*
 * Checks application identifiers and builds store addresses, and gives the recording classes the
 * same tests as the desktop ones. StorePageUrl checks nothing itself.
 */
#include "platform/services/Links.h"

#include <cctype>

#include "platform/services/Launcher.h"

namespace egress {

std::string AppStore::StorePageUrl(std::string_view appIdentifier) const {
  // No separator is added, so the base must end with its own, such as '/' or '='.
  return pageBase_ + std::string(appIdentifier);
}

bool AppStore::IsAppIdentifier(std::string_view id) {
  // "com.studio.game" passes; "game", ".com.game" and "com..game" do not.
  if (id.empty() || id.size() > 200 || id.front() == '.' || id.back() == '.' ||
      id.find('.') == std::string_view::npos || id.find("..") != std::string_view::npos)
    return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
  return true;
}

bool RecordingBrowser::OpenURL(const std::string& url) {
  (IsWebUrl(url) ? opened : refused).push_back(url);
  return IsWebUrl(url);
}

bool RecordingAppStore::OpenStorePage(const std::string& appIdentifier) {
  if (!IsAppIdentifier(appIdentifier)) return false;
  opened.push_back(appIdentifier);
  return true;
}

}  // namespace egress
