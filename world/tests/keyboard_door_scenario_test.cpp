// The doors and the gate of ElectricalStation that a player with a keyboard works: looked
// at from where a player stands and opened with E, on that player's device only.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "world/Door.h"
#include "world/GateLeaves.h"
#include "world/Raycaster_Interactions.h"
#include "world/ReferenceHolder.h"
#include "world/tests/AimAvatar.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

class KeyboardDoors : public ::testing::Test {
 protected:
  GameScenario game{0.05};

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  Device& Join(const std::string& name) {
    Device& d = game.JoinPrivate(name, "keyboard", "ElectricalStation");
    EXPECT_TRUE(GameScenario::InLevel(d, "ElectricalStation")) << name;
    return d;
  }
  static Raycaster_Interactions& Aim(Device& d) {
    return *d.app->FindObjectOfType<Raycaster_Interactions>();
  }

  // Stands d's avatar 1.2 m before or behind the opening of `mark`, eyes on `part` (one of
  // its objects), and lets a frame go by; false when neither side sees it first.
  bool Face(Device& d, const std::string& mark, const std::string& part) {
    App::Scope scope(*d.app);
    GameObject* opening = d.app->Find(mark);
    GameObject* target = d.app->Find(part);
    if (opening == nullptr || target == nullptr) return false;
    Vector3 p = target->GetComponent<physics::Collider>()->bounds().center;
    GameObject& avatar = *core::GameManager::Instance()->ReferenceHolder->character;
    for (float side : {1.2f, -1.2f}) {
      Vector3 feet = opening->transform().position() + opening->transform().forward() * side;
      feet.y = 0;
      Vector3 eye = feet + Vector3{0, testing::EyeHeight, 0};
      auto hit = d.app->Service<physics::PhysicsWorld>().Raycast(eye, p - eye, 2);
      if (!hit || hit->gameObject() != target) continue;
      testing::AimAvatar(*d.app, avatar, feet, p);
      game.Step();
      return true;
    }
    return false;
  }
  // E down for one frame, up in the next.
  void PressE(Device& d) {
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().PressKey(input::KeyCode::E);
    }
    game.Step();
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().ReleaseKey(input::KeyCode::E);
    }
    game.Step();
  }
};

// E at a keyboard door swings it open on the presser's device, where the crosshair says
// so; E again shuts it. Other players' copies stay as they were.
TEST_F(KeyboardDoors, EOpensAndShutsTheDoorAheadOnThisDeviceOnly) {
  Device& a = Join("a");
  Device& b = Join("b");
  game.RunFor(0.5);
  const std::string mark = "Marks/KeyboardDoor_1", leaf = mark + "/Leaf";
  ASSERT_TRUE(Face(a, mark, leaf));
  EXPECT_EQ(Aim(a).crossHairStatus, 1);
  EXPECT_TRUE(Raycaster_Interactions::IsShut(*Aim(a).aimed()));
  Door& door = *a.app->Find(leaf)->GetComponent<Door>();
  const Quaternion shut = door.doorClosed;
  PressE(a);
  game.RunFor(3);
  EXPECT_TRUE(door.doorStatus);
  EXPECT_NEAR(Quaternion::Angle(door.transform().localRotation(), shut), 90, 0.5f);
  EXPECT_FALSE(b.app->Find(leaf)->GetComponent<Door>()->doorStatus) << "b's copy stays shut";
  EXPECT_FALSE(b.app->Find(leaf)->GetComponent<Door>()->IsTurning());

  // Open, the leaf has swung out of the crosshair: the way is clear.
  game.Step();
  EXPECT_NE(Aim(a).aimed(), a.app->Find(leaf));
  ASSERT_TRUE(Face(a, mark, leaf)) << "the open leaf, looked at where it stands";
  PressE(a);
  game.RunFor(3);
  EXPECT_FALSE(door.doorStatus);
  EXPECT_LT(Quaternion::Angle(door.transform().localRotation(), shut), 0.01f);
}

// E at either half of the main gate flips its animator's "open": the halves part, and
// come together again with the next E. Looking elsewhere, E does nothing.
TEST_F(KeyboardDoors, EPartsTheMainGateAndCloses) {
  Device& a = Join("a");
  game.RunFor(0.5);
  const std::string gate = "Marks/MainGate";
  GameObject* lower = a.app->Find(gate + "/Maingate_Lower");
  Animator& animator = *a.app->Find(gate)->GetComponent<Animator>();
  const float shutY = lower->transform().localPosition().y;
  ASSERT_TRUE(Face(a, gate, gate + "/MainGate_Upper"));
  EXPECT_EQ(Aim(a).crossHairStatus, 1);
  PressE(a);
  EXPECT_TRUE(animator.GetBool("open"));
  game.RunFor(3);
  auto& leaves = *a.app->Find(gate)->GetComponent<GateLeaves>();
  EXPECT_FLOAT_EQ(leaves.offset(), leaves.travel);
  EXPECT_FLOAT_EQ(lower->transform().localPosition().y, shutY - leaves.travel);
  EXPECT_EQ(Aim(a).crossHairStatus, 0) << "nothing left ahead";
  PressE(a);
  EXPECT_TRUE(animator.GetBool("open")) << "E with nothing ahead";
  animator.SetBool("open", false);
  game.RunFor(3);
  EXPECT_FLOAT_EQ(lower->transform().localPosition().y, shutY);
  ASSERT_TRUE(Face(a, gate, gate + "/Maingate_Lower"));
  PressE(a);
  EXPECT_TRUE(animator.GetBool("open"));
}

}  // namespace
}  // namespace egress::world
