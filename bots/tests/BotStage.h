#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bots/BotChores.h"
#include "bots/BotHands.h"
#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"

namespace egress::bots::testing {

constexpr double Frame = 1.0 / 60;

// A bot's device on a stage of boxes: the avatar stands at the origin facing +z, the main
// camera follows it through its controller, and the bot's hands, tally and chores act on
// that app as the simulation's do.
class BotStage : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  GameObject* avatar = nullptr;
  BotHands hands{app};
  BotTally tally;
  BotChores chores{app, hands, tally};

  BotStage() {
    App::Scope scope(app);
    avatar = app.CreateObject("Player");
    GameObject* eye = app.CreateObject("MainCamera");
    eye->set_tag("MainCamera");
    eye->AddComponent<Camera>();
    eye->AddComponent<character::CameraController>()->Bind(*avatar);
  }

  // A box collider of the size, centred at `at`.
  GameObject* Box(const std::string& name, const std::string& tag, Vector3 at, Vector3 size) {
    GameObject* o = app.CreateObject(name);
    o->set_tag(tag);
    o->transform().set_position(at);
    o->AddComponent<physics::BoxCollider>()->set_size(size);
    return o;
  }

  // The bot thinks before each frame, as the simulation runs it: its hands, then its
  // errands with the way it walks, then whatever else the stage's bot does.
  void Run(double seconds, Vector3 heading = {}) {
    for (double t = 0; t < seconds; t += Frame) {
      App::Scope scope(app);
      hands.Think();
      Vector3 feet = avatar->transform().position();
      chores.Think(feet, heading);
      ThinkMore(feet);
      app.Step(Frame);
    }
  }

  virtual void ThinkMore(Vector3 /*feet*/) {}
};

}  // namespace egress::bots::testing
