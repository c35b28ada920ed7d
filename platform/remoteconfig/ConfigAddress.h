#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace egress::remoteconfig {

// Where a device fetches its configuration: a plain HTTP address.
struct ConfigAddress {
  std::string host;
  int port = 80;
  std::string path = "/config";

  std::string ToString() const;  // "http://host:port/path"
};

// "http://HOST[:PORT][/PATH]"; HOST is a name or IPv4 address, PATH defaults to
// "/config". Anything else (another scheme, user info, a bad port, spaces) gives nothing
// and an error that names the fault.
std::optional<ConfigAddress> ParseConfigAddress(std::string_view text, std::string& error);

}  // namespace egress::remoteconfig
