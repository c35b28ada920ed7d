#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace egress {

// A list of callbacks raised together. Subscribing returns a token that unsubscribes
// again; callbacks subscribed or removed while the event is being raised take effect
// from the next raise on, so a handler may safely unsubscribe itself.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = uint64_t;

  Token Subscribe(Handler handler) {
    Token token = ++lastToken_;
    handlers_.push_back({token, std::move(handler)});
    return token;
  }
  void Unsubscribe(Token token) {
    for (auto& entry : handlers_)
      if (entry.token == token) entry.token = 0;
    dirty_ = true;
    if (raising_ == 0) Compact();
  }
  bool HasSubscribers() const {
    for (const auto& entry : handlers_)
      if (entry.token != 0) return true;
    return false;
  }
  void Raise(Args... args) {
    ++raising_;
    size_t count = handlers_.size();
    for (size_t i = 0; i < count; ++i) {
      if (handlers_[i].token == 0) continue;
      Handler handler = handlers_[i].handler;  // the list may grow while it runs
      handler(args...);
    }
    if (--raising_ == 0 && dirty_) Compact();
  }
  void Clear() {
    for (auto& entry : handlers_)
      entry.token = 0;
    dirty_ = true;
    if (raising_ == 0) Compact();
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  void Compact() {
    std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
    dirty_ = false;
  }
  std::vector<Entry> handlers_;
  Token lastToken_ = 0;
  int raising_ = 0;
  bool dirty_ = false;
};

}  // namespace egress
