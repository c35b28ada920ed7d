// A switch worked by a key: one flip per press however long it is held, the bound calls
// told the new state (and once at the start when asked), nothing told when nothing changed,
// and a switched-off toggle deaf to its key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/input/KeyToggle.h"

namespace egress::input {
namespace {

using ::testing::ElementsAre;

class KeyToggles : public ::testing::Test {
 protected:
  // A lamp the toggle switches through a bound call, and what the toggle told code.
  KeyToggle& Make(bool isOn, bool raiseOnStart) {
    lamp = app.CreateObject("Lamp");
    toggle = app.CreateObject("Switch")->AddComponent<KeyToggle>();
    toggle->key = KeyCode::L;
    toggle->isOn = isOn;
    toggle->raiseOnStart = raiseOnStart;
    EXPECT_EQ(toggle->onValueChanged.AddPersistentCall(*lamp, "GameObject.SetActive"), "");
    toggle->onValueChanged.AddListener([this](bool on) { told.push_back(on); });
    return *toggle;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      app.Step(1.0 / 60);
  }
  void Press(int heldFrames = 1) {
    input.PressKey(KeyCode::L);
    Frames(heldFrames);
    input.ReleaseKey(KeyCode::L);
    Frames(1);
  }
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  Input& input = app.Service<Input>();
  GameObject* lamp = nullptr;
  KeyToggle* toggle = nullptr;
  std::vector<bool> told;
};

TEST_F(KeyToggles, EachPressFlipsItOnceAndTellsTheNewState) {
  Make(true, false);
  Frames(1);
  EXPECT_TRUE(told.empty()) << "not asked to tell at the start";
  EXPECT_TRUE(lamp->activeSelf());
  Press(30);  // held half a second: still one flip
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(lamp->activeSelf());
  Press();
  EXPECT_TRUE(lamp->activeSelf());
  toggle->SetIsOn(true);  // as it is: nobody is told
  EXPECT_THAT(told, ElementsAre(false, true));
}

TEST_F(KeyToggles, AskedToTellAtTheStartItSetsWhatItSwitches) {
  Make(false, true);
  EXPECT_TRUE(lamp->activeSelf());
  Frames(1);
  EXPECT_FALSE(lamp->activeSelf()) << "the lamp starts as the switch stands";
  EXPECT_THAT(told, ElementsAre(false));
}

TEST_F(KeyToggles, ASwitchedOffToggleHearsNoKey) {
  Make(true, false);
  Frames(1);
  toggle->set_enabled(false);
  Press();
  EXPECT_TRUE(toggle->isOn);
  EXPECT_TRUE(lamp->activeSelf());
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace egress::input
