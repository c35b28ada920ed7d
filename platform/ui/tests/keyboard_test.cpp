/*
 * Checks the on-screen keyboard service and the sessions it opens. KeyboardUser waits in a routine
 * for a session to be done, while the tests type, submit or cancel through the service and step
 * the app so that the routine can go on. Other tests hold the sessions themselves and compare
 * their status and text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/Routine.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/ui/ScreenKeyboard.h"

namespace egress::ui {
namespace {

using Status = KeyboardSession::Status;

// Waits for the keyboard as the chat button does, and keeps what it got.
class KeyboardUser : public Component {
 public:
  std::vector<std::string> sent;
  void Ask() { StartRoutine(Run()); }

 private:
  Routine Run() {
    // The last argument is the autocorrection flag, which the first test reads back from the
    // request.
    auto keyboard = app().Service<ScreenKeyboard>().Open("", KeyboardType::Default, false);
    // Named: GCC 12 destroys a lambda that owns its captures twice when it is a temporary
    // inside a co_await expression.
    WaitUntil done([keyboard] { return keyboard->done(); });
    // Resumes only once the session is done; a cancelled one leaves the routine waiting here.
    co_await done;
    sent.push_back(keyboard->text());
  }
};

class Keyboard : public ::testing::Test {
 protected:
  // Declared before app, which is built from it and is destroyed before it.
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  ScreenKeyboard& keyboard = app.Service<ScreenKeyboard>();
};

TEST_F(Keyboard, AGameRoutineWaitsForDoneAndGetsTheText) {
  auto* user = app.CreateObject("Chat")->AddComponent<KeyboardUser>();
  user->Ask();
  app.Step(0.1);
  ASSERT_TRUE(keyboard.visible());
  EXPECT_FALSE(keyboard.current()->request().autocorrection);
  keyboard.Type("Hello");
  keyboard.Backspace();
  keyboard.Type(" you\n");  // a one-line keyboard takes no line break
  // Steps before the submit to show that typing alone does not wake the routine.
  app.Step(0.1);
  EXPECT_THAT(user->sent, ::testing::IsEmpty());
  EXPECT_TRUE(keyboard.Submit());
  app.Step(0.1);
  EXPECT_THAT(user->sent, ::testing::ElementsAre("Hell you"));
  EXPECT_FALSE(keyboard.visible());
  EXPECT_FALSE(keyboard.Type("late")) << "nothing is open";
}

TEST_F(Keyboard, ACancelledOrReplacedKeyboardNeverReportsDone) {
  auto* user = app.CreateObject("Chat")->AddComponent<KeyboardUser>();
  user->Ask();
  app.Step(0.1);
  std::vector<Status> closed;
  // Subscribed after the routine's keyboard opened, yet in time for its closing, so the list
  // begins with Canceled.
  keyboard.closed.Subscribe([&](const KeyboardSession& s) { closed.push_back(s.status()); });
  EXPECT_TRUE(keyboard.Cancel());
  app.RunFor(1);
  EXPECT_THAT(user->sent, ::testing::IsEmpty()) << "the routine still waits";

  auto first = keyboard.Open("a");
  auto second = keyboard.Open("b");  // the first loses the focus
  EXPECT_EQ(first->status(), Status::LostFocus);
  EXPECT_EQ(keyboard.current(), second.get());
  // Acts on the current session only, so the first one keeps LostFocus.
  keyboard.Submit();
  EXPECT_FALSE(first->done());
  EXPECT_TRUE(second->done());
  EXPECT_EQ(second->text(), "b");
  EXPECT_THAT(closed, ::testing::ElementsAre(Status::Canceled, Status::LostFocus, Status::Done));
}

TEST_F(Keyboard, TheCharacterLimitHoldsForTheOpeningTextAndTyping) {
  KeyboardRequest request;
  request.text = "abcdef";
  request.characterLimit = 4;
  auto session = keyboard.Open(request);
  EXPECT_EQ(session->text(), "abcd");
  // Makes room for one character: the first two-byte letter fits, the second is dropped, and the
  // text ends at four characters in five bytes.
  keyboard.Backspace();
  keyboard.Type("\xC3\xA9\xC3\xA9");
  EXPECT_EQ(session->text(), "abc\xC3\xA9");
}

}  // namespace
}  // namespace egress::ui
