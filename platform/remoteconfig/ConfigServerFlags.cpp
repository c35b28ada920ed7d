/*
 * Binds each flag straight to a field of the caller's ConfigServerOptions, so that object must
 * outlive the parsing, and a flag left out keeps the value its field already holds.
 */
#include "platform/remoteconfig/ConfigServerFlags.h"

#include <CLI/CLI.hpp>

namespace egress::remoteconfig {

void AddConfigServerFlags(CLI::App& app, ConfigServerOptions& options) {
  app.add_option("--config-file", options.file, "serve this configuration document at /config");
  app.add_option("--config-bind", options.bind, "IPv4 address the config server listens on");
  app.add_option("--config-port", options.port, "TCP port of the config server (0: any)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--config-rate", options.rateLimit,
                 "config fetches per client per minute (0: no limit)")
      ->check(CLI::Range(0, 600));
}

}  // namespace egress::remoteconfig
