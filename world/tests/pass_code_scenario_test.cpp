// The keypads and code digits of the shipped levels, worked through their screens' buttons
// on devices of one room.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "platform/physics/Collider.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "world/AvatarTeleport.h"
#include "world/Code.h"
#include "world/PassCodeHandler.h"
#include "world/ReferenceHolder.h"
#include "world/tests/ShippedLevels.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

constexpr const char* Screen = "KeypadUi/Canvas/KeypadScreen";

class PassCode : public testing::ShippedLevels {
 protected:
  // Sets (or, with null, removes) the room's codes.
  void SetCodes(Device& d, room::Value office, room::Value end) {
    {
      App::Scope scope(*d.app);
      d.Room().SetRoomProperties({{net::roomkeys::OfficeCode, std::move(office)},
                                  {net::roomkeys::EndCode, std::move(end)}});
    }
    game.RunFor(0.3);
  }
  static PassCodeHandler& Keypad(Device& d) {
    return *d.app->Find("Marks/Keypad")->GetComponent<PassCodeHandler>();
  }
  static bool Shown(Device& d) {
    GameObject* screen = d.app->Find(Screen);
    return screen != nullptr && screen->activeInHierarchy();
  }
  static std::string Field(Device& d) { return Keypad(d)._text->text(); }
  // Puts d's player in front of the keypad (in its trigger), or 4 m further into the room.
  void Walk(Device& d, bool toKeypad) {
    {
      App::Scope scope(*d.app);
      GameObject& keypad = *d.app->Find("Marks/Keypad");
      Vector3 at = keypad.GetComponent<physics::Collider>()->bounds().center;
      at.y = 0;
      if (!toKeypad) at = at + keypad.transform().forward() * 4.0f;
      TeleportAvatar(*core::GameManager::Instance()->ReferenceHolder->character, at);
    }
    game.RunFor(0.3);
  }
  // Presses the screen's buttons one after another ("3", "5", "Ent", "Clr", "Close").
  void Press(Device& d, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      std::string name = std::string(key).size() == 1 ? std::string("Key_") + key : key;
      GameObject* button = d.app->Find(std::string(Screen) + "/" + name);
      ASSERT_NE(button, nullptr) << name;
      App::Scope scope(*d.app);
      EXPECT_TRUE(button->GetComponent<ui::Button>()->Press()) << name;
      game.Step();
    }
  }
  static bool InScene(Device& d, const std::string& scene) {
    return d.app->scenes().GetActiveScene().name == scene;
  }
};

// Only one's own player brings up one's keypad screen, and walking away puts it down.
TEST_F(PassCode, TheScreenComesUpForThePlayerAtTheKeypadOnly) {
  Device& a = Join("a", "AbandonedOffice");
  Device& b = Join("b", "AbandonedOffice");
  EXPECT_FALSE(Shown(a));
  Walk(b, true);
  EXPECT_TRUE(Shown(b));
  EXPECT_FALSE(Shown(a)) << "b's player came to a's copy of the keypad";
  Walk(a, true);
  EXPECT_TRUE(Shown(a));
  Walk(a, false);
  EXPECT_FALSE(Shown(a));
  EXPECT_TRUE(Shown(b));
}

// Typing on the office's keypad: Enter on nothing is no attempt, the end code (or any
// wrong code) is refused and cleared, the office code ends the level without Enter.
TEST_F(PassCode, TheOfficeCodeTypedEndsTheLevelAndAnythingElseClears) {
  Device& a = Join("a", "AbandonedOffice");
  SetCodes(a, room::Value(int32_t{357}), room::Value(int32_t{408}));
  Walk(a, true);
  ASSERT_TRUE(Shown(a));

  Press(a, {"Ent"});
  EXPECT_TRUE(Keypad(a).isShowing) << "Enter on an empty field changes nothing";
  Press(a, {"4", "0", "8"});
  EXPECT_EQ(Field(a), "") << "the end code is no code here";
  EXPECT_FALSE(Keypad(a).isShowing);
  Press(a, {"3", "5", "6"});
  game.RunFor(0.5);
  EXPECT_EQ(Field(a), "356") << "a wrong code waits for Enter";
  Press(a, {"Ent"});
  EXPECT_EQ(Field(a), "");
  Press(a, {"3", "5", "Clr"});
  EXPECT_EQ(Field(a), "");
  game.RunFor(1);
  EXPECT_TRUE(InScene(a, "AbandonedOffice"));

  // Shown again, the screen checks as it is typed.
  Walk(a, false);
  Walk(a, true);
  Press(a, {"3", "5", "7"});
  EXPECT_FALSE(Shown(a));
  EXPECT_TRUE(game.RunUntil([&] { return GameScenario::InLevel(a, "CaveSystem"); }, 3));
}

// A room without the level's code, or with one that is not three digits, has a keypad that
// opens nothing: not on Enter with nothing typed, not on what the code reads as.
TEST_F(PassCode, AKeypadWithoutAThreeDigitCodeOpensNothing) {
  Device& a = Join("a", "AbandonedOffice");
  struct Case {
    const char* what;
    room::Value code;
    std::initializer_list<const char*> keys;
  } cases[] = {
      {"no code, Enter", room::Value(), {"Ent"}},
      {"no code, 0", room::Value(), {"0", "Ent"}},
      {"two digits", room::Value(int32_t{42}), {"4", "2", "Ent"}},
      {"four digits", room::Value(int32_t{1000}), {"1", "0", "0", "0", "Ent"}},
  };
  Walk(a, true);
  for (const Case& c : cases) {
    SetCodes(a, c.code, room::Value(int32_t{408}));
    Press(a, c.keys);
    game.RunFor(1.5);
    EXPECT_TRUE(InScene(a, "AbandonedOffice")) << c.what;
    EXPECT_TRUE(Shown(a)) << c.what;
    EXPECT_TRUE(Keypad(a).GetCode().empty()) << c.what;
  }
}

// The three displays of LevelEnd show the digits of the room's end code on every device;
// with a code shorter than three digits, none shows anything.
TEST_F(PassCode, TheDigitsShowTheRoomsCode) {
  Device& a = Join("a", "LevelEnd");
  struct Case {
    int32_t code;
    const char* shown[3];  // null: the display stays hidden
  } cases[] = {{408, {"4", "0", "8"}}, {42, {nullptr, nullptr, nullptr}}};
  int n = 0;
  for (const Case& c : cases) {
    SetCodes(a, room::Value(int32_t{357}), room::Value(c.code));
    Device& d = Join("j" + std::to_string(n++), "LevelEnd");
    game.RunFor(1);
    for (int k = 0; k < 3; ++k) {
      GameObject* mark = d.app->Find("Marks/CodeDigit_" + std::to_string(k));
      ASSERT_NE(mark, nullptr);
      Code& digit = *mark->GetComponent<Code>();
      EXPECT_EQ(static_cast<int>(digit.index), k);
      EXPECT_EQ(digit._canvas->activeSelf(), c.shown[k] != nullptr) << c.code << " digit " << k;
      if (c.shown[k]) {
        EXPECT_EQ(digit._textGUI->text, c.shown[k]) << c.code << " digit " << k;
      }
    }
  }
}

}  // namespace
}  // namespace egress::world
