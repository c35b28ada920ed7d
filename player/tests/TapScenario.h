#pragma once

// Players of one private room on a shipped level, 50 ms from the in-process room server
// each way, who tap what they stand before: the fixture of the hands' scenario tests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/character/CameraController.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/InteractionHandler.h"
#include "world/ReferenceHolder.h"
#include "world/tests/AimAvatar.h"

namespace egress::player::testing {

using net::testing::GameScenario;
using Device = GameScenario::Device;

class TapScenario : public ::testing::Test {
 protected:
  GameScenario game{0.05};  // 50 ms each way

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  Device& Join(const std::string& name, const std::string& scene = "CaveSystem") {
    Device& d = game.JoinPrivate(name, "hands", scene);
    EXPECT_TRUE(GameScenario::InLevel(d, scene)) << name;
    return d;
  }
  static world::ReferenceHolder* Registry(Device& d) {
    App::Scope scope(*d.app);
    return core::GameManager::Instance()->ReferenceHolder.Get();
  }
  static InteractionHandler& Hands(Device& d) {
    return *Registry(d)->character->GetComponent<InteractionHandler>();
  }
  static bool RoomFlag(Device& d, const std::string& key) {
    return room::GetValue(d.Room().CurrentRoom()->CustomProperties(), key).AsBool();
  }
  static bool Present(Device& d, const std::string& path) {
    GameObject* o = d.app->Find(path);
    return o != nullptr && o->activeInHierarchy();
  }
  std::string HelpShown(Device& d) {
    world::ReferenceHolder* r = Registry(d);
    ui::Text* help = r->helpMsgTxt.Get();
    Transform* box = help->transform().parent();
    return box->gameObject().activeInHierarchy() ? help->text : "";
  }

  // Stands d's avatar where its eyes see `path` within reach, looks at it and puts the
  // touch down; Lift ends the tap. False when no such place was found.
  bool TouchDown(Device& d, const std::string& path) {
    App::Scope scope(*d.app);
    GameObject* target = d.app->Find(path);
    if (target == nullptr) return false;
    Vector3 p = target->GetComponentInChildren<physics::Collider>()->bounds().center;
    GameObject& avatar = *Registry(d)->character;
    auto& physics = d.app->Service<physics::PhysicsWorld>();
    LayerMask mask = Hands(d).searchMask;
    for (int k = 0; k < 16; ++k) {
      float angle = static_cast<float>(k) * 22.5f / mathf::Rad2Deg;
      Vector3 feet = p + Vector3{std::sin(angle), 0, std::cos(angle)} * 1.3f;
      feet.y = 0;
      Vector3 eye = feet + Vector3{0, 1.6f, 0};
      auto hit = physics.Raycast(eye, p - eye, InteractionHandler::TapRange, mask);
      if (!hit || !hit->gameObject() ||
          !(hit->gameObject() == target || hit->gameObject()->parent() == target))
        continue;
      world::testing::AimAvatar(*d.app, avatar, feet, p);
      d.app->Service<input::Input>().TouchDown(0, Camera::Main(*d.app)->screenSize * 0.5f);
      return true;
    }
    return false;
  }
  static void Lift(Device& d) {
    App::Scope scope(*d.app);
    d.app->Service<input::Input>().TouchUp(0, Camera::Main(*d.app)->screenSize * 0.5f);
  }
  // One tap, its answer given time to come back.
  void Tap(Device& d, const std::string& path) {
    ASSERT_TRUE(TouchDown(d, path)) << d.name << " cannot get at " << path;
    game.Step();
    Lift(d);
    game.RunFor(0.5);
  }
  // The announcements a device received that hold `fragment`.
  size_t Count(const std::string& device, const std::string& fragment) {
    size_t n = 0;
    for (size_t i = 0; i < game.Count(); ++i) {
      if (game[i].name != device) continue;
      for (const std::string& line : game[i].app->log().Captured())
        if (line.find("otification from actor") != std::string::npos &&
            line.find(fragment) != std::string::npos)
          ++n;
    }
    return n;
  }
};

}  // namespace egress::player::testing
