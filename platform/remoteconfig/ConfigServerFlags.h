#pragma once

#include "platform/remoteconfig/ConfigServer.h"

namespace CLI {
class App;
}

namespace egress::remoteconfig {

// The command-line flags of an embedded config server, for a program that serves one:
//   --config-file PATH   serve this document at GET /config (no file: no config server)
//   --config-bind ADDR   address to listen on (127.0.0.1)
//   --config-port PORT   TCP port (5056; 0: any free port)
//   --config-rate N      fetches per client address per minute, 0..600 (0: no limit)
void AddConfigServerFlags(CLI::App& app, ConfigServerOptions& options);

}  // namespace egress::remoteconfig
