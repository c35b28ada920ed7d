#include "platform/remoteconfig/ConfigAddress.h"

#include <algorithm>
#include <charconv>

#include "platform/remoteconfig/ConfigValue.h"

namespace egress::remoteconfig {

namespace {

constexpr std::string_view Scheme = "http://";

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// Path characters a request line may carry as they are (no spaces, quotes or controls).
bool IsPathChar(char c) {
  // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they are above
  // 0x7f).
  return c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '#';
}

}  // namespace

std::string ConfigAddress::ToString() const {
  return std::string(Scheme) + host + ":" + std::to_string(port) + path;
}

std::optional<ConfigAddress> ParseConfigAddress(std::string_view text, std::string& error) {
  const std::string shown = "\"" + Printable(text, 80) + "\"";
  if (!text.starts_with(Scheme)) {
    error = "configuration address " + shown + " does not start with http://";
    return std::nullopt;
  }
  std::string_view rest = text.substr(Scheme.size());
  size_t slash = rest.find('/');
  // With no slash, the position is npos and substr takes the whole rest.
  std::string_view authority = rest.substr(0, slash);
  ConfigAddress out;
  if (slash != std::string_view::npos) out.path = std::string(rest.substr(slash));
  if (!std::all_of(out.path.begin(), out.path.end(), IsPathChar)) {
    error = "configuration address " + shown + " has a path with characters it may not hold";
    return std::nullopt;
  }
  size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  // An "@" is not a host character, so "user@box" is refused here.
  if (host.empty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), IsHostChar)) {
    error = "configuration address " + shown + " has no valid host name";
    return std::nullopt;
  }
  out.host = std::string(host);
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so "80x" parses as 80 but leaves
    // end short of the text; comparing end catches it.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535) {
      error = "configuration address " + shown + " has a port that is not 1..65535";
      return std::nullopt;
    }
    out.port = value;
  }
  return out;
}

}  // namespace egress::remoteconfig
