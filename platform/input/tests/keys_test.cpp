#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/input/TouchKeyButton.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {
namespace {

using ::testing::ElementsAre;

// Reads one key in every Update, as the game's components do: "D" went down this frame,
// "H" held, "U" went up this frame.
class KeyReader : public Component {
 public:
  KeyCode key = KeyCode::M;
  std::vector<std::string> frames;

 protected:
  void Update() override {
    Input& input = app().Service<Input>();
    std::string s;
    s += input.GetKeyDown(key) ? "D" : "-";
    s += input.GetKey(key) ? "H" : "-";
    s += input.GetKeyUp(key) ? "U" : "-";
    frames.push_back(s);
  }
};

// Presses a key from its own Update in the first frame.
class KeyPresser : public Component {
 protected:
  void Update() override {
    if (app().Time().frameCount == 1) app().Service<Input>().PressKey(KeyCode::T);
  }
};

// An on-screen key button around (900, 100) of a 1000 x 500 screen.
GameObject* AddKeyButton(App& device, KeyCode key) {
  device.Service<ui::UiSystem>().SetScreenSize({1000, 500});
  GameObject* canvas = device.CreateObject("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* button = device.CreateObject("Throw");
  button->transform().SetParent(&canvas->transform(), false);
  auto* rect = button->AddComponent<ui::UiRect>();
  rect->anchorMin = rect->anchorMax = {1, 0};
  rect->anchoredPosition = {-100, 100};
  button->AddComponent<ui::Image>();
  button->AddComponent<TouchKeyButton>()->key = key;
  return button;
}

class Keys : public ::testing::Test {
 protected:
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  Input& input = app.Service<Input>();

  KeyReader* Reader(KeyCode key) {
    auto* r = app.CreateObject("Reader")->AddComponent<KeyReader>();
    r->key = key;
    return r;
  }
};

// What is fed before each frame, and what a reader sees in that frame.
struct KeyCase {
  const char* name;
  std::vector<std::string> fedBeforeFrame;  // "p" press, "r" release, per frame
  std::vector<std::string> seen;
};

TEST_F(Keys, DownHeldAndUpAreExactPerFrame) {
  const KeyCase cases[] = {
      {"held two frames", {"p", "", "r", ""}, {"DH-", "-H-", "--U", "---"}},
      {"tapped between two frames", {"pr", "", ""}, {"DH-", "--U", "---"}},
      {"tapped twice between two frames",
       {"prpr", "", "", "", ""},
       {"DH-", "--U", "DH-", "--U", "---"}},
      {"pressed twice", {"pp", "r"}, {"DH-", "--U"}},
      {"released while not held", {"r", "p"}, {"---", "DH-"}},
      {"released and pressed again between two frames",
       {"p", "rp", "", ""},
       {"DH-", "--U", "DH-", "-H-"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir caseDir;
    App device(testing::TestOptions(caseDir));
    Input& keys = device.Service<Input>();
    auto* reader = device.CreateObject("Reader")->AddComponent<KeyReader>();
    for (const std::string& fed : c.fedBeforeFrame) {
      for (char f : fed)
        f == 'p' ? keys.PressKey(KeyCode::M) : keys.ReleaseKey(KeyCode::M);
      device.Step(1.0 / 60);
    }
    EXPECT_EQ(reader->frames, c.seen);
  }
}

TEST_F(Keys, AKeyPressedDuringAFrameCountsFromTheNext) {
  app.CreateObject("Presser")->AddComponent<KeyPresser>();
  KeyReader* reader = Reader(KeyCode::T);  // updates after the presser
  app.Step(1.0 / 60);
  app.Step(1.0 / 60);
  app.Step(1.0 / 60);
  EXPECT_THAT(reader->frames, ElementsAre("---", "DH-", "-H-"));
}

TEST_F(Keys, KeysAreIndependentAndTheGamesKeysHaveNames) {
  const KeyCode gameKeys[] = {KeyCode::M, KeyCode::T, KeyCode::P, KeyCode::L,
                              KeyCode::G, KeyCode::X, KeyCode::E};
  const char* names[] = {"M", "T", "P", "L", "G", "X", "E"};
  for (size_t i = 0; i < std::size(gameKeys); ++i) {
    EXPECT_EQ(KeyCodeName(gameKeys[i]), names[i]);
    EXPECT_EQ(KeyCodeFromName(names[i]), gameKeys[i]);
  }
  EXPECT_EQ(KeyCodeFromName("m"), std::nullopt);
  input.PressKey(KeyCode::P);
  app.Step(1.0 / 60);
  input.PressKey(KeyCode::L);
  app.Step(1.0 / 60);
  EXPECT_TRUE(input.GetKey(KeyCode::P));
  EXPECT_FALSE(input.GetKeyDown(KeyCode::P));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::L));
  EXPECT_FALSE(input.GetKey(KeyCode::M));
  EXPECT_FALSE(input.GetKey(KeyCode::None));
  EXPECT_FALSE(input.GetKey(KeyCode::Count));
}

TEST_F(Keys, AnOnScreenKeyButtonHoldsItsKeyWhileAFingerPressesIt) {
  GameObject* throwButton = AddKeyButton(app, KeyCode::M);
  KeyReader* reader = Reader(KeyCode::M);
  int taps = 0;
  input.fingerTap.Subscribe([&](const Finger&) { ++taps; });

  input.TouchDown(0, {900, 100});
  app.Step(1.0 / 60);
  app.Step(1.0 / 60);
  input.TouchUp(0, {900, 100});
  app.Step(1.0 / 60);
  input.TouchDown(0, {900, 100});
  app.Step(1.0 / 60);
  throwButton->SetActive(false);  // hidden under the finger
  app.Step(1.0 / 60);
  EXPECT_THAT(reader->frames, ElementsAre("DH-", "-H-", "--U", "DH-", "--U"));
  EXPECT_FALSE(input.GetKey(KeyCode::M));
  EXPECT_EQ(taps, 0) << "a finger on a control does not tap the world";
}

// Going to the background or losing focus lets go of every key and finger at the next
// frame: an on-screen button held by a finger, a keyboard key, a finger on the world (whose
// lift is no tap). Coming back changes nothing until something is touched again.
TEST_F(Keys, PauseAndFocusLossLetGoOfEverythingHeld) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "paused" : "focus lost");
    testing::TempDir caseDir;
    App device(testing::TestOptions(caseDir));
    Input& keys = device.Service<Input>();
    AddKeyButton(device, KeyCode::M);
    auto* onButton = device.CreateObject("M")->AddComponent<KeyReader>();
    auto* onKeyboard = device.CreateObject("E")->AddComponent<KeyReader>();
    onKeyboard->key = KeyCode::E;
    std::vector<std::string> heard;
    keys.fingerUp.Subscribe(
        [&](const Finger& f) { heard.push_back("up " + std::to_string(f.index)); });
    keys.fingerTap.Subscribe(
        [&](const Finger& f) { heard.push_back("tap " + std::to_string(f.index)); });

    keys.TouchDown(0, {900, 100});
    keys.TouchDown(1, {400, 300});
    keys.PressKey(KeyCode::E);
    device.Step(1.0 / 60);
    pause ? device.SetPaused(true) : device.SetFocused(false);
    device.Step(1.0 / 60);
    pause ? device.SetPaused(false) : device.SetFocused(true);
    device.Step(1.0 / 60);
    EXPECT_THAT(onButton->frames, ElementsAre("DH-", "--U", "---"));
    EXPECT_THAT(onKeyboard->frames, ElementsAre("DH-", "--U", "---"));
    EXPECT_THAT(heard, ElementsAre("up 0", "up 1")) << "lifts, and no tap";
    EXPECT_TRUE(keys.fingers().empty());
  }
}

}  // namespace
}  // namespace egress::input
