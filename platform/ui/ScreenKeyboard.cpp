/*
 * Keeps the state of one on-screen keyboard, with the game holding a shared session and the
 * player's side editing it through the same object. Each edit goes through visible() first, so a
 * finished session no longer changes. Closing leaves current_ in place; the session's status is
 * what makes the keyboard count as closed.
 */
#include "platform/ui/ScreenKeyboard.h"

#include "platform/ui/Utf8.h"

namespace egress::ui {

namespace {

// A limit of zero or below leaves the text whole.
std::string Fit(std::string text, int limit) {
  return limit > 0 ? std::string(utf8::Prefix(text, limit)) : text;
}

}  // namespace

// text_ is built from request_, not from the moved parameter; this relies on request_ being
// declared first.
KeyboardSession::KeyboardSession(KeyboardRequest request)
    : request_(std::move(request)), text_(Fit(request_.text, request_.characterLimit)) {}

ScreenKeyboard::ScreenKeyboard(App&) {}

std::shared_ptr<KeyboardSession> ScreenKeyboard::Open(KeyboardRequest request) {
  if (visible()) Close(KeyboardSession::Status::LostFocus);
  current_ = std::make_shared<KeyboardSession>(std::move(request));
  return current_;
}

std::shared_ptr<KeyboardSession> ScreenKeyboard::Open(std::string text, KeyboardType type,
                                                      bool autocorrection) {
  KeyboardRequest request;
  request.text = std::move(text);
  request.type = type;
  request.autocorrection = autocorrection;
  return Open(std::move(request));
}

bool ScreenKeyboard::Type(std::string_view utf8Text) {
  if (!visible()) return false;
  std::string typed(utf8Text);
  if (!current_->request_.multiline)
    std::erase_if(typed, [](char c) { return c == '\n' || c == '\r'; });
  return SetText(current_->text_ + typed);
}

bool ScreenKeyboard::Backspace() {
  if (!visible()) return false;
  utf8::PopBack(current_->text_);
  return true;
}

bool ScreenKeyboard::SetText(std::string utf8Text) {
  if (!visible()) return false;
  current_->text_ = Fit(std::move(utf8Text), current_->request_.characterLimit);
  return true;
}

bool ScreenKeyboard::Submit() {
  if (!visible()) return false;
  Close(KeyboardSession::Status::Done);
  return true;
}

bool ScreenKeyboard::Cancel() {
  if (!visible()) return false;
  Close(KeyboardSession::Status::Canceled);
  return true;
}

void ScreenKeyboard::Close(KeyboardSession::Status status) {
  // The local copy keeps the session alive if a handler of closed opens another keyboard and so
  // replaces current_. The status is set first, so handlers already see the session as ended.
  std::shared_ptr<KeyboardSession> session = current_;
  session->status_ = status;
  closed.Raise(*session);
}

}  // namespace egress::ui
