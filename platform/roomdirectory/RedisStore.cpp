/*
 * Implements the directory store over one blocking hiredis connection. Single commands go through
 * Run, and groups that must take effect together go through Transaction; both queue with Append
 * and read replies with Next. Replies come back in the order of the commands, so each queued
 * command needs its reply read before the next call. A broken connection fails the current call
 * and is opened again by the following one.
 */
#include "platform/roomdirectory/RedisStore.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace egress::roomdirectory {

namespace {

struct ReplyFree {
  void operator()(redisReply* r) const {
    if (r) freeReplyObject(r);
  }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

struct ContextFree {
  void operator()(redisContext* c) const {
    if (c) redisFree(c);
  }
};

// Splits the time because the microsecond part must stay below one million: 1500 ms becomes 1 s
// and 500000 µs.
timeval TimeoutOf(int32_t ms) {
  return timeval{ms / 1000, (ms % 1000) * 1000};
}

// One command as its arguments, each binary-safe.
struct Command {
  std::vector<std::string> args;
  Command(std::initializer_list<std::string> a) : args(a) {}
  Command& Add(std::string arg) {
    args.push_back(std::move(arg));
    return *this;
  }
};

class RedisStore : public DirectoryStore {
 public:
  RedisStore(std::string host, int port, int32_t timeoutMs)
      : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {}

  bool Connect(std::string& error) {
    context_.reset(redisConnectWithTimeout(host_.c_str(), port_, TimeoutOf(timeoutMs_)));
    // hiredis reports a failed connection through a context with `err` set, and returns null only
    // when it could not allocate one. The message is read before the reset frees it.
    if (!context_ || context_->err) {
      error = "cannot reach Redis at " + host_ + ":" + std::to_string(port_) + ": " +
              (context_ ? context_->errstr : "out of memory");
      context_.reset();
      return false;
    }
    // The earlier timeout covers connecting; this one bounds the wait for each later reply.
    redisSetTimeout(context_.get(), TimeoutOf(timeoutMs_));
    return true;
  }

  bool Publish(const std::vector<std::pair<std::string, room::Bytes>>& values, int32_t ttlMs,
               const std::string& set, const std::string& member, std::string& error) override {
    std::vector<Command> commands;
    for (const auto& [key, value] : values) {
      commands.push_back(Command{"SET", key, std::string(value.begin(), value.end()), "PX",
                                 std::to_string(ttlMs)});
    }
    // In the same transaction as the values, so a reader does not find the member before its
    // records are written.
    commands.push_back(Command{"SADD", set, member});
    return Transaction(commands, error);
  }

  bool Withdraw(const std::vector<std::string>& keys, const std::string& set,
                const std::string& member, std::string& error) override {
    Command del{"DEL"};
    for (const auto& key : keys)
      del.Add(key);
    return Transaction({del, Command{"SREM", set, member}}, error);
  }

  bool Members(const std::string& set, std::vector<std::string>& out, std::string& error) override {
    // Redis answers a set that does not exist with an empty array, so no members is a success.
    Reply r = Run(Command{"SMEMBERS", set}, error);
    if (!r || !Expect(r.get(), REDIS_REPLY_ARRAY, "SMEMBERS", error)) return false;
    out.clear();
    for (size_t i = 0; i < r->elements; ++i) {
      const redisReply* e = r->element[i];
      if (e->type == REDIS_REPLY_STRING) out.emplace_back(e->str, e->len);
    }
    return true;
  }

  bool GetMany(const std::vector<std::string>& keys, std::vector<std::optional<room::Bytes>>& out,
               std::string& error) override {
    Command mget{"MGET"};
    for (const auto& key : keys)
      mget.Add(key);
    Reply r = Run(mget, error);
    if (!r || !Expect(r.get(), REDIS_REPLY_ARRAY, "MGET", error)) return false;
    out.clear();
    for (size_t i = 0; i < r->elements; ++i) {
      const redisReply* e = r->element[i];
      if (e->type == REDIS_REPLY_STRING) {
        out.emplace_back(room::Bytes(e->str, e->str + e->len));
      } else {
        // MGET answers nil for a missing or expired key; keeping its slot lets out[i] match
        // keys[i].
        out.emplace_back(std::nullopt);
      }
    }
    return true;
  }

  bool SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                   std::string& holder, std::string& error) override {
    // One command tests, sets and gives the expiry. Two callers racing for a name cannot both win,
    // and a claim is not left without a time limit.
    Reply set = Run(Command{"SET", key, value, "NX", "PX", std::to_string(ttlMs)}, error);
    if (!set) return false;
    if (set->type == REDIS_REPLY_STATUS) {
      holder = value;
      return true;
    }
    // Nil is how SET NX says the key is already held; the GET that follows finds out by whom.
    if (!Expect(set.get(), REDIS_REPLY_NIL, "SET NX", error)) return false;
    Reply get = Run(Command{"GET", key}, error);
    if (!get) return false;
    if (get->type == REDIS_REPLY_NIL) {  // it expired in between: ask again
      return SetIfAbsent(key, value, ttlMs, holder, error);
    }
    if (!Expect(get.get(), REDIS_REPLY_STRING, "GET", error)) return false;
    holder.assign(get->str, get->len);
    return true;
  }

 private:
  bool Ready(std::string& error) {
    // The context is null after a broken read, so this is where a lost connection is restored. The
    // command that failed is not sent again.
    if (context_ && !context_->err) return true;
    return Connect(error);
  }

  void Append(const Command& c) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    // Lengths travel beside the pointers because record bytes may contain zeros. hiredis copies
    // the arguments into its output buffer, so the arrays need to live only for this call.
    for (const auto& a : c.args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    redisAppendCommandArgv(context_.get(), int(argv.size()), argv.data(), lengths.data());
  }

  Reply Next(std::string& error) {
    void* raw = nullptr;
    // Sends whatever is still queued, then waits for one reply.
    if (redisGetReply(context_.get(), &raw) != REDIS_OK) {
      error = std::string("Redis: ") + context_->errstr;
      context_.reset();  // connect again at the next call
      return nullptr;
    }
    Reply r(static_cast<redisReply*>(raw));
    // An error reply refuses one command but leaves the connection usable, so the context is kept.
    if (r->type == REDIS_REPLY_ERROR) {
      error = "Redis refused a command: " + std::string(r->str, r->len);
      return nullptr;
    }
    return r;
  }

  Reply Run(const Command& c, std::string& error) {
    if (!Ready(error)) return nullptr;
    Append(c);
    return Next(error);
  }

  // All of the commands or none, in one round trip.
  bool Transaction(const std::vector<Command>& commands, std::string& error) {
    if (!Ready(error)) return false;
    Append(Command{"MULTI"});
    for (const auto& c : commands)
      Append(c);
    Append(Command{"EXEC"});
    bool ok = true;
    // MULTI and EXEC add two replies: 2 commands give 4, and EXEC's is the one at index 3. Reading
    // goes on after a refused command, as replies left behind would be taken for answers to later
    // calls.
    for (size_t i = 0; i < commands.size() + 2; ++i) {
      if (!context_) return false;  // the connection broke: the rest will not come
      Reply r = Next(error);
      if (!r) ok = false;
      // EXEC answers with an array of results when the transaction ran.
      if (r && i == commands.size() + 1 && r->type != REDIS_REPLY_ARRAY) {
        error = "Redis did not run the transaction";
        ok = false;
      }
    }
    return ok;
  }

  static bool Expect(const redisReply* r, int type, const char* what, std::string& error) {
    if (r->type == type) return true;
    error = std::string("Redis answered ") + what + " with reply type " + std::to_string(r->type);
    return false;
  }

  std::string host_;
  int port_;
  int32_t timeoutMs_;
  std::unique_ptr<redisContext, ContextFree> context_;
};

}  // namespace

bool RedisBuiltIn() {
  return true;
}

std::unique_ptr<DirectoryStore> ConnectRedis(const std::string& hostPort, int32_t timeoutMs,
                                             std::string& error) {
  // Splits at the last colon, so a host may contain colons itself.
  auto colon = hostPort.rfind(':');
  int port = 0;
  const char* end = hostPort.data() + hostPort.size();
  // The number must reach the end of the text, which refuses "6379x". With no digits, or too many
  // for an int, `port` stays 0 and fails the range check.
  if (colon == std::string::npos || colon == 0 ||
      std::from_chars(hostPort.data() + colon + 1, end, port).ptr != end || port < 1 ||
      port > 65535) {
    error = "the Redis address '" + hostPort + "' is not HOST:PORT";
    return nullptr;
  }
  auto store = std::make_unique<RedisStore>(hostPort.substr(0, colon), port, timeoutMs);
  // Connects at once, so an unreachable server is reported here and not at the first request.
  if (!store->Connect(error)) return nullptr;
  return store;
}

}  // namespace egress::roomdirectory
