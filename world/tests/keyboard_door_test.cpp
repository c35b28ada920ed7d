// The keyboard doors' and gate's own rules, on a small scene: where a door's open rotation
// lies for each way it can be hinged, what goes when a door is static or a gate silent,
// and that the interactions need a main camera.
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "world/Door.h"
#include "world/MainGate.h"
#include "world/Raycaster_Interactions.h"

namespace egress::world {
namespace {

using testing::TempDir;
using testing::TestOptions;

struct Hinge {
  const char* name;
  const char* fields;  // of the Door component, in the scene's words
  Vector3 closed;      // the leaf's local Euler angles in the scene
  Vector3 open;        // where the door's open rotation should lie
};

std::unique_ptr<App> Load(TempDir& dir, const std::string& objects) {
  dir.Write("levels/build_list.json", R"({"scenes": ["Room"]})");
  dir.Write("levels/Room.json", R"({"scene": "Room", "objects": [)" + objects + "]}");
  auto app = std::make_unique<App>(TestOptions(dir));
  app->log().StartCapture();
  EXPECT_TRUE(app->scenes().LoadScene("Room"));
  app->Step(0.02);
  return app;
}

std::string DoorObject(const Hinge& h) {
  char text[512];
  std::snprintf(text, sizeof text,
                R"({"name": "%s", "rotation": [%g, %g, %g],
                    "components": [{"type": "Door", %s}]})",
                h.name, h.closed.x, h.closed.y, h.closed.z, h.fields);
  return text;
}

TEST(KeyboardDoor, TheOpenRotationFollowsTheHinge) {
  const Hinge hinges[] = {
      {"UpY", R"("doorOpenAngle": -90)", {0, 30, 0}, {0, -60, 0}},
      {"UpZ", R"("rotationOrientation": "Z_Axis_Up", "doorOpenAngle": 45)", {0, 0, 10}, {0, 0, 55}},
      {"UpX",
       R"("rotationOrientation": "X_Axis_Up", "doorOpenAngle": -30)",
       {0, 0, 0},
       {-30, 0, 0}},
      {"UpXFixedY",
       R"("rotationOrientation": "X_Axis_Up", "applyRotationFix": true)",
       {-90, 0, 0},
       {0, 90, 270}},
      {"UpXFixedZ",
       R"("rotationOrientation": "X_Axis_Up", "applyRotationFix": true, "rotationAxisFix": "Z")",
       {-90, 0, 0},
       {0, 270, 90}},
  };
  for (const Hinge& h : hinges) {
    TempDir dir;
    auto app = Load(dir, DoorObject(h));
    Door* door = app->Find(h.name)->GetComponent<Door>();
    ASSERT_NE(door, nullptr) << h.name;
    EXPECT_LT(Quaternion::Angle(door->doorOpen, Quaternion::Euler(h.open)), 0.01f) << h.name;
    EXPECT_LT(Quaternion::Angle(door->doorClosed, Quaternion::Euler(h.closed)), 0.01f) << h.name;
    door->InteractWithThisDoor();
    for (int i = 0; i < 200 && door->IsTurning(); ++i)
      app->Step(0.02);
    EXPECT_TRUE(door->doorStatus) << h.name;
    EXPECT_LT(Quaternion::Angle(door->transform().localRotation(), door->doorOpen), 0.01f)
        << h.name;
  }
}

// A static door cannot move, a gate without a sound source has nothing to play, and the
// interactions without a main camera cannot look: each goes, the door and the
// interactions with a line that says so.
TEST(KeyboardDoor, WhatCannotWorkGoesAtTheStart) {
  TempDir dir;
  auto app = Load(dir, R"(
    {"name": "Fixed", "static": true, "components": [{"type": "Door"}]},
    {"name": "Gate", "components": [{"type": "MainGate"}]},
    {"name": "LoudGate", "components": [{"type": "MainGate"}],
     "children": [{"name": "Sound", "components": [{"type": "AudioSource"}]}]},
    {"name": "Interactions", "components": [{"type": "Raycaster_Interactions"}]})");
  app->Step(0.02);
  EXPECT_EQ(app->Find("Fixed")->GetComponent<Door>(), nullptr);
  EXPECT_TRUE(app->log().Contains("This door has been set to static and won't be openable"));
  EXPECT_EQ(app->Find("Gate")->GetComponent<MainGate>(), nullptr);
  ASSERT_NE(app->Find("LoudGate")->GetComponent<MainGate>(), nullptr);
  EXPECT_TRUE(app->Find("LoudGate")->GetComponent<MainGate>()->source);
  EXPECT_EQ(app->Find("Interactions"), nullptr);
  EXPECT_TRUE(app->log().Contains(
      "Main camera tag not found in scene! No pre-coded interactions will work!"));
}

}  // namespace
}  // namespace egress::world
