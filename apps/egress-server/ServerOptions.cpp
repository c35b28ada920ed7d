/*
 * Builds a ServerOptions from an optional JSON file and the command line. KeysOf ties each config
 * key to a field of the caller's struct, the file's values are written there first, and CLI11 then
 * writes the given flags over the same fields. Only after that do the range and node checks run,
 * so they judge the merged result and not its sources. A failing step returns false with a message
 * and may leave the struct partly filled, so a caller should use it only after success.
 */
#include "apps/egress-server/ServerOptions.h"

#include "platform/remoteconfig/ConfigServerFlags.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/room/Protocol.h"
#include "platform/room/Transport.h"
#include "platform/roomdirectory/DirectoryRecords.h"

namespace egress::server {

namespace {

// An absent key counts as success and leaves the field as it was, which is how defaults survive a
// short config file. The field is assigned only after get has converted the value, so a key of the
// wrong type changes nothing and yields a message naming it.
template <class T>
bool Read(const nlohmann::json& j, const char* key, T& out, std::string& message) {
  if (!j.contains(key)) return true;
  try {
    out = j.at(key).get<T>();
    return true;
  } catch (const nlohmann::json::exception&) {
    message = std::string("config key \"") + key + "\" has the wrong type";
    return false;
  }
}

// One key of the config file and where its value goes.
struct Key {
  // Held as a bare pointer, so it must outlive the Key; KeysOf passes string literals.
  const char* name;
  // Hides the field's type, so that strings, numbers, flags and lists can stand in one vector.
  std::function<bool(const nlohmann::json&, std::string&)> read;
};

// T is deduced from the field, so the field's own type decides what JSON the key accepts. The
// lambda keeps a reference to the field, and the Key must not be used after the struct holding it
// is gone.
template <class T>
Key KeyOf(const char* name, T& out) {
  return {name,
          [name, &out](const nlohmann::json& j, std::string& m) { return Read(j, name, out, m); }};
}

// The one list of accepted config keys: LoadServerConfigFile uses it both to recognise names and
// to store values, so a new option missing here is refused in a file as unknown. A numeric limit
// in ServerConfig also needs its row in CheckRanges. The remoteConfig member has no key here and
// is set by flags.
std::vector<Key> KeysOf(ServerOptions& out) {
  ServerConfig& c = out.config;
  return {KeyOf("bind", out.bind),
          KeyOf("port", out.port),
          KeyOf("regions", c.regions),
          KeyOf("appId", c.appId),
          KeyOf("appVersion", c.appVersion),
          KeyOf("maxUsers", c.maxUsers),
          KeyOf("maxPlayersPerRoom", c.maxPlayersPerRoom),
          KeyOf("maxRoomsPerRegion", c.maxRoomsPerRegion),
          KeyOf("maxPlayerTtlMs", c.maxPlayerTtlMs),
          KeyOf("maxEmptyRoomTtlMs", c.maxEmptyRoomTtlMs),
          KeyOf("maxMessageBytes", c.maxMessageBytes),
          KeyOf("maxPropertyBytes", c.maxPropertyBytes),
          KeyOf("maxRoomNameBytes", c.maxRoomNameBytes),
          KeyOf("maxNickNameBytes", c.maxNickNameBytes),
          KeyOf("maxBufferedCalls", c.maxBufferedCalls),
          KeyOf("maxBufferedBytes", c.maxBufferedBytes),
          KeyOf("maxObjectsPerRoom", c.maxObjectsPerRoom),
          KeyOf("maxRoomBytes", c.maxRoomBytes),
          KeyOf("maxMessagesPerSecond", c.maxMessagesPerSecond),
          KeyOf("maxBytesPerSecond", c.maxBytesPerSecond),
          KeyOf("peerTimeoutMs", c.peerTimeoutMs),
          KeyOf("maxPeerTimeoutMs", c.maxPeerTimeoutMs),
          KeyOf("helloTimeoutMs", c.helloTimeoutMs),
          KeyOf("tokenLifetimeMs", c.tokenLifetimeMs),
          KeyOf("maxRoomsPerUser", c.maxRoomsPerUser),
          KeyOf("maxConnectionsPerUser", c.maxConnectionsPerUser),
          KeyOf("loneEmptyRoomTtlMs", c.loneEmptyRoomTtlMs),
          KeyOf("maxIdentitiesPerAddress", c.maxIdentitiesPerAddress),
          KeyOf("cutBackoffMs", c.cutBackoffMs),
          KeyOf("maxCutBackoffMs", c.maxCutBackoffMs),
          KeyOf("maxPendingPerAddress", c.maxPendingPerAddress),
          KeyOf("maxPendingConnections", c.maxPendingConnections),
          KeyOf("handshakeTimeoutMs", c.handshakeTimeoutMs),
          KeyOf("maxConnectionsPerAddress", c.maxConnectionsPerAddress),
          KeyOf("tickMs", c.tickMs),
          KeyOf("maxMessagesPerTick", c.maxMessagesPerTick),
          KeyOf("maxMessagesPerPeerPerTick", c.maxMessagesPerPeerPerTick),
          KeyOf("role", out.role),
          KeyOf("redis", out.redis),
          KeyOf("nodeId", out.nodeId),
          KeyOf("nodeAddress", out.nodeAddress),
          KeyOf("nodeTtlMs", out.nodeTtlMs),
          KeyOf("threads", out.threads),
          KeyOf("logEvents", out.logEvents),
          KeyOf("statusInterval", out.statusInterval)};
}

// The room of a join snapshot beyond the room's state: the player list, names, options.
constexpr double SnapshotHeadroom = 64 << 10;

// Every bound's range, whether it came from the file or a flag.
bool CheckRanges(const ServerConfig& c, std::string& message) {
  // All values are compared as double, which holds whole numbers exactly up to 2^53, far beyond
  // the largest bound in the table, 1e10.
  struct Range {
    const char* name;
    double value, min, max;
  };
  // The most bytes that room content may take so that a join snapshot still fits one server packet
  // with 65536 bytes left for the rest. It caps maxPropertyBytes, maxBufferedBytes and
  // maxRoomBytes. Were the packet limit 1048576, for example, 983040 would remain.
  const double maxRoom = double(room::MaxServerPacketBytes) - SnapshotHeadroom;
  // Names are spelled as in the config file, so a message about a bad flag shows the key's name:
  // --tick-ms 0 is reported as tickMs.
  const Range ranges[] = {
      {"maxUsers", double(c.maxUsers), 1, 4000},
      {"maxPlayersPerRoom", double(c.maxPlayersPerRoom), 1, 255},
      {"maxRoomsPerRegion", double(c.maxRoomsPerRegion), 1, 1e6},
      {"maxPlayerTtlMs", double(c.maxPlayerTtlMs), 0, INT32_MAX},
      {"maxEmptyRoomTtlMs", double(c.maxEmptyRoomTtlMs), 0, INT32_MAX},
      {"maxMessageBytes", double(c.maxMessageBytes), 64, 1 << 20},
      {"maxPropertyBytes", double(c.maxPropertyBytes), 64, maxRoom},
      {"maxRoomNameBytes", double(c.maxRoomNameBytes), 1, room::MaxNameBytes},
      {"maxNickNameBytes", double(c.maxNickNameBytes), 1, room::MaxNameBytes},
      {"maxBufferedCalls", double(c.maxBufferedCalls), 0, room::MaxListedCalls},
      {"maxBufferedBytes", double(c.maxBufferedBytes), 0, maxRoom},
      {"maxObjectsPerRoom", double(c.maxObjectsPerRoom), 0, room::MaxListedObjects},
      {"maxRoomBytes", double(c.maxRoomBytes), 4096, maxRoom},
      {"maxMessagesPerSecond", c.maxMessagesPerSecond, 1, 1e7},
      {"maxBytesPerSecond", c.maxBytesPerSecond, 64, 1e10},
      {"peerTimeoutMs", double(c.peerTimeoutMs), 100, 600000},
      {"maxPeerTimeoutMs", double(c.maxPeerTimeoutMs), 100, 3600000},
      {"helloTimeoutMs", double(c.helloTimeoutMs), 100, 600000},
      {"tokenLifetimeMs", double(c.tokenLifetimeMs), 0, INT32_MAX},
      {"maxRoomsPerUser", double(c.maxRoomsPerUser), 1, 1e6},
      {"maxConnectionsPerUser", double(c.maxConnectionsPerUser), 1, 4000},
      {"loneEmptyRoomTtlMs", double(c.loneEmptyRoomTtlMs), 0, INT32_MAX},
      {"maxIdentitiesPerAddress", double(c.maxIdentitiesPerAddress), 1, 1e6},
      {"cutBackoffMs", double(c.cutBackoffMs), 0, 3600000},
      {"maxCutBackoffMs", double(c.maxCutBackoffMs), 0, 3600000},
      {"maxPendingPerAddress", double(c.maxPendingPerAddress), 1, 4095},
      {"maxPendingConnections", double(c.maxPendingConnections), 1, 4095},
      {"handshakeTimeoutMs", double(c.handshakeTimeoutMs), 100, 60000},
      {"maxConnectionsPerAddress", double(c.maxConnectionsPerAddress), 1, 4095},
      {"tickMs", double(c.tickMs), 1, 100},
      {"maxMessagesPerTick", double(c.maxMessagesPerTick), 1, 1e7},
      {"maxMessagesPerPeerPerTick", double(c.maxMessagesPerPeerPerTick), 1, 1e6},
  };
  for (const auto& r : ranges) {
    // Both ends are allowed: tickMs passes at 1 and at 100 and fails at 0 and at 101. The first
    // row out of range ends the check, so one message names one option even when several are
    // wrong.
    if (r.value < r.min || r.value > r.max) {
      std::ostringstream text;
      // The default precision of 6 would print 2147483647 as 2.14748e+09; with 15 digits the
      // limits appear in full.
      text << std::setprecision(15);
      text << r.name << " = " << r.value << " is outside " << r.min << ".." << r.max;
      message = text.str();
      return false;
    }
  }
  return true;
}

// The role and the directory: a lobby or a game node needs the directory to meet the others.
bool CheckNodeOptions(const ServerOptions& o, std::string& message) {
  // The first rule that objects supplies the message and the rest are skipped. The role is tested
  // first, so the later branches can rely on it being one of the three names.
  if (o.role != "lobby" && o.role != "game" && o.role != "all") {
    message = "role '" + o.role + "' is none of lobby, game, all";
  } else if (o.role != "all" && o.redis.empty()) {
    // Only the role "all" can run without a directory, since it is lobby and game in one process.
    message = "role " + o.role + " needs --redis HOST:PORT, where the other nodes meet";
  } else if (!o.nodeId.empty() && !roomdirectory::IsNodeId(o.nodeId)) {
    // An empty id is let through, as it asks for a random one.
    message = "node id '" + o.nodeId + "' is not 1..64 of A-Z a-z 0-9 . _ -";
  } else if (o.nodeTtlMs < 300 || o.nodeTtlMs > 600000) {
    message = "nodeTtlMs = " + std::to_string(o.nodeTtlMs) + " is outside 300..600000";
  } else if (!o.redis.empty() && o.role != "lobby" && o.nodeAddress.empty() &&
             o.bind == "0.0.0.0") {
    message = "a node listening on 0.0.0.0 needs --node-address, the address clients reach";
  } else if (o.threads < 0 || o.threads > 64) {
    message = "threads = " + std::to_string(o.threads) + " is outside 0..64";
  } else if (o.threads > 1 && o.nodeAddress.empty() && o.bind == "0.0.0.0") {
    // Unlike the address rule before it, this one applies without a directory too, because clients
    // must be told the port of the thread that has their room.
    message =
        "several threads listening on 0.0.0.0 need --node-address, the address clients "
        "reach (each thread's port is its own)";
  } else if (o.threads > 1 && o.port != 0 && o.port + o.threads > 65535) {
    // The threads' lobby has the port, the threads the ones after it.
    message = "ports " + std::to_string(o.port) + ".." + std::to_string(o.port + o.threads) +
              " for " + std::to_string(o.threads) + " threads go past 65535";
  } else {
    // No rule objected. For the port rule, port 65530 with 5 threads ends at 65535 and arrives
    // here, while 6 threads would end at 65536 and be refused. The sum is computed as int, so it
    // does not wrap at 16 bits. Port 0 skips it, since no fixed range is asked for.
    return true;
  }
  return false;
}

}  // namespace

// Checks names and types only; the ranges wait for ParseServerOptions, after the flags. All names
// are checked before the first value is stored, so an unknown key leaves the options untouched,
// whereas a wrong type may come after other keys were already applied.
bool LoadServerConfigFile(const std::string& path, ServerOptions& out, std::string& message) {
  std::ifstream in(path);
  if (!in) {
    message = "cannot read config file " + path;
    return false;
  }
  // The last argument turns exceptions off: malformed text, an empty file included, gives a
  // discarded value that the next line tests.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  // An array or a plain number is valid JSON too, but has no named keys to look up.
  if (j.is_discarded() || !j.is_object()) {
    message = "config file " + path + " is not a JSON object";
    return false;
  }
  // These entries point into the caller's struct and live only for this call.
  std::vector<Key> keys = KeysOf(out);
  for (const auto& item : j.items()) {
    const std::string& key = item.key();  // not bound: clang 14 cannot capture a binding
    // The std::string on the left makes this a comparison of text and not of pointers.
    bool known = std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return key == k.name; });
    if (!known) {
      message = "config file " + path + ": unknown key \"" + key + "\"";
      return false;
    }
  }
  // Goes by the table's order, not the file's, so with several wrong types the first one in KeysOf
  // is reported.
  for (const auto& key : keys) {
    if (!key.read(j, message)) return false;
  }
  return true;
}

// True means either run or, with exitNow set, print the message and stop; a caller has to look at
// exitNow before it starts serving.
bool ParseServerOptions(int argc, char** argv, ServerOptions& out, std::string& message,
                        bool& exitNow) {
  exitNow = false;
  // The config file is read first so that flags override it.
  std::string configPath;
  // A plain scan finds the path, because app.parse would store the flags at the same time and a
  // file loaded after it would overwrite them. The bound i + 1 < argc keeps argv[i + 1] inside the
  // arguments; a --config with nothing after it is left for app.parse to judge.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--config") configPath = argv[i + 1];
  }
  // With port 6000 in the file, --port 7000 gives 7000, no flag gives 6000, and without either the
  // default 5055 stays.
  if (!configPath.empty() && !LoadServerConfigFile(configPath, out, message)) return false;

  ServerConfig& c = out.config;
  // CLI11 keeps references to the fields and writes them during parse; a flag that is not given
  // leaves the value from the file or the default. Some keys, such as maxRoomsPerRegion and
  // helloTimeoutMs, have no flag and are set through the file.
  CLI::App app{"egress-server: the room server of egress"};
  // The file is already loaded by now. The option is registered so that parse accepts it and the
  // help lists it.
  app.add_option("--config", configPath, "JSON file with the keys of these flags");
  app.add_option("--bind", out.bind, "IPv4 address to listen on");
  app.add_option("--port", out.port, "UDP port (0: any free port)");
  // Given flags replace the file's list and do not add to it: a file with eu and us run with
  // --region asia serves asia alone.
  app.add_option("--region", c.regions, "a region this server serves (repeatable)");
  app.add_option("--app-id", c.appId, "accept only this application id");
  app.add_option("--app-version", c.appVersion, "accept only this application version");
  app.add_option("--max-users", c.maxUsers, "concurrent users");
  app.add_option("--max-players", c.maxPlayersPerRoom, "players per room");
  app.add_option("--peer-timeout-ms", c.peerTimeoutMs, "silence before a peer is dropped");
  app.add_option("--max-messages-per-second", c.maxMessagesPerSecond, "per peer");
  app.add_option("--max-bytes-per-second", c.maxBytesPerSecond, "per peer");
  app.add_option("--max-message-bytes", c.maxMessageBytes, "one incoming message");
  app.add_option("--max-property-bytes", c.maxPropertyBytes, "one encoded property table");
  app.add_option("--max-buffered-calls", c.maxBufferedCalls, "per room");
  app.add_option("--max-buffered-bytes", c.maxBufferedBytes, "per room, as held");
  app.add_option("--max-objects-per-room", c.maxObjectsPerRoom, "networked objects per room");
  app.add_option("--max-room-bytes", c.maxRoomBytes,
                 "what one room holds: properties, objects, buffered calls");
  app.add_option("--max-rooms-per-user", c.maxRoomsPerUser, "rooms a user created that exist");
  app.add_option("--max-connections-per-user", c.maxConnectionsPerUser,
                 "a further connection of the user closes its oldest");
  app.add_option("--lone-empty-room-ttl-ms", c.loneEmptyRoomTtlMs,
                 "the most an empty room only its creator was in is kept");
  app.add_option("--max-identities-per-address", c.maxIdentitiesPerAddress,
                 "remembered identities made from one address");
  app.add_option("--token-lifetime-ms", c.tokenLifetimeMs,
                 "an identity with no connection and no room is forgotten after this");
  app.add_option("--cut-backoff-ms", c.cutBackoffMs,
                 "a source cut for a fault waits this long to connect again (doubling)");
  app.add_option("--max-cut-backoff-ms", c.maxCutBackoffMs, "the longest such wait");
  app.add_option("--max-pending-per-address", c.maxPendingPerAddress,
                 "half-open handshakes from one address");
  app.add_option("--max-pending-connections", c.maxPendingConnections,
                 "half-open handshakes in all");
  app.add_option("--handshake-timeout-ms", c.handshakeTimeoutMs,
                 "a half-open handshake is dropped after this");
  app.add_option("--max-connections-per-address", c.maxConnectionsPerAddress,
                 "links in any state from one address");
  app.add_option("--tick-ms", c.tickMs,
                 "the loop's tick: the network is read and flushed once a tick");
  app.add_option("--max-messages-per-tick", c.maxMessagesPerTick,
                 "messages one tick handles; while more wait, new links are refused");
  app.add_option("--max-messages-per-peer-per-tick", c.maxMessagesPerPeerPerTick,
                 "one peer's share of a tick; the rest waits for the next");
  app.add_option("--role", out.role,
                 "lobby (matchmaking only), game (rooms only) or all (both; the default)");
  app.add_option("--redis", out.redis,
                 "HOST:PORT of the Redis server holding the node registry and room directory");
  app.add_option("--node-id", out.nodeId, "this node's id in the directory (default: random)");
  app.add_option("--node-address", out.nodeAddress,
                 "HOST:PORT where clients reach this node (default: bind:port)");
  app.add_option("--node-ttl-ms", out.nodeTtlMs,
                 "a node that stops publishing is gone from the directory after this");
  app.add_option("--threads", out.threads,
                 "threads serving rooms, each on its own UDP port (after --port, where their "
                 "lobby listens; from --port on with --redis) (0: the core count, 8 at most)");
  app.add_flag("--log-events", out.logEvents, "one line per connection and room event");
  // Registers further flags on the same app, so they share one parse and one help text; this must
  // come before app.parse.
  remoteconfig::AddConfigServerFlags(app, out.remoteConfig);
  // The validator runs inside parse, and a negative number arrives below as a ParseError.
  app.add_option("--status-interval", out.statusInterval, "seconds between status lines")
      ->check(CLI::NonNegativeNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to stay first or --help would be
    // reported as a fault. Returning here also skips the checks, so help appears even when the
    // merged options would not pass them.
    message = app.help();
    exitNow = true;
    return true;
  } catch (const CLI::ParseError& e) {
    message = e.what();
    return false;
  }
  // Runs on the merged values, so a flag can still put right a number from the file that is out of
  // range.
  if (!CheckRanges(c, message)) return false;
  // Reached, for example, with an empty regions array in the file and no --region flag.
  if (c.regions.empty()) {
    message = "no region to serve";
    return false;
  }
  return CheckNodeOptions(out, message);
}

}  // namespace egress::server
