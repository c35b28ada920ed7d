#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"

namespace egress {
class App;
}

namespace egress::ui {

enum class KeyboardType { Default, NumberPad, EmailAddress, Url, PhonePad };

// What the game asks of the keyboard when it opens it.
struct KeyboardRequest {
  std::string text;  // shown in its edit line at first
  KeyboardType type = KeyboardType::Default;
  bool autocorrection = true;
  bool multiline = false;
  bool secure = false;
  std::string placeholder;
  int characterLimit = 0;  // characters; 0 is no limit
};

// One opening of the on-screen keyboard. The game keeps it and polls it: done() once the
// player confirmed, with text() what was typed. A cancelled keyboard, or one replaced by
// a newer one, never reports done.
class KeyboardSession {
 public:
  enum class Status { Visible, Done, Canceled, LostFocus };

  explicit KeyboardSession(KeyboardRequest request);
  const KeyboardRequest& request() const { return request_; }
  const std::string& text() const { return text_; }
  Status status() const { return status_; }
  bool active() const { return status_ == Status::Visible; }
  bool done() const { return status_ == Status::Done; }
  bool wasCanceled() const { return status_ == Status::Canceled; }

 private:
  friend class ScreenKeyboard;
  KeyboardRequest request_;
  std::string text_;
  Status status_ = Status::Visible;
};

// The device's on-screen keyboard (app.Service<ScreenKeyboard>()): at most one is open.
// The game opens it; whoever plays the player's part (the window client, a bot, a test)
// types into it and confirms or cancels it.
class ScreenKeyboard {
 public:
  explicit ScreenKeyboard(App& app);
  ScreenKeyboard(const ScreenKeyboard&) = delete;
  ScreenKeyboard& operator=(const ScreenKeyboard&) = delete;

  // Opens a keyboard; one already open loses the focus.
  std::shared_ptr<KeyboardSession> Open(KeyboardRequest request);
  std::shared_ptr<KeyboardSession> Open(std::string text, KeyboardType type = KeyboardType::Default,
                                        bool autocorrection = true);
  bool visible() const { return current_ && current_->active(); }
  // The open keyboard, or null.
  KeyboardSession* current() const { return visible() ? current_.get() : nullptr; }

  // The player's side; false when no keyboard is open.
  bool Type(std::string_view utf8);
  bool Backspace();
  bool SetText(std::string utf8);
  bool Submit();
  bool Cancel();

  Event<const KeyboardSession&> closed;  // done, cancelled or replaced

 private:
  void Close(KeyboardSession::Status status);
  std::shared_ptr<KeyboardSession> current_;
};

}  // namespace egress::ui
