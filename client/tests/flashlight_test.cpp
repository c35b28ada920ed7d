// The lamp the window draws is the player's lamp as its battery leaves it: the light the
// frame gathers carries the dimmed brightness, and on a display the wall it lights gets
// darker as the charge runs down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/Screenshot.h"
#include "client/Window.h"
#include "client/WorldRenderer.h"
#include "client/WorldScene.h"
#include "client/tests/WindowTestSupport.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "player/FlashLightManager.h"

namespace egress::client {
namespace {

constexpr float FullBrightness = 2.5f;  // the avatar's lamp

// A camera at eye height before a wall 4 m ahead, and the lamp held at the eye with one
// battery, switched on.
class DimmingLamp : public ::testing::Test {
 protected:
  DimmingLamp() {
    App::Scope scope(*app);
    GameObject* eye = app->CreateObject("MainCamera");
    eye->set_tag(Camera::MainCameraTag);
    eye->transform().set_position({0, 1.6f, 0});
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 60;
    GameObject* wall = app->CreateObject("Wall");
    wall->transform().set_position({0, 1.6f, 4});
    wall->AddComponent<Renderer>()->size = {12, 6, 0.2f};
    GameObject* hand = app->CreateObject("Flashlight");
    hand->transform().set_position({0.2f, 1.45f, 0.2f});
    lamp = hand->AddComponent<Light>();
    lamp->type = LightType::Spot;
    lamp->intensity = FullBrightness;
    lamp->spotAngle = 55;
    lamp->range = 18;
    battery = hand->AddComponent<player::FlashLightManager>();
    battery->light = lamp;
    battery->batteryLife = 100;
    app->Step(0.02);
    battery->ToggleFlashLight(true);
    battery->UpdateBatteryLifeProcess();
  }
  // Plays on until the charge is down to `charge`.
  void DrainTo(float charge) {
    while (battery->batteryLife > charge && battery->IsDraining())
      app->Step(0.05);
  }
  egress::testing::TempDir dir;
  std::unique_ptr<App> app = std::make_unique<App>(egress::testing::TestOptions(dir));
  Camera* camera = nullptr;
  Light* lamp = nullptr;
  player::FlashLightManager* battery = nullptr;
};

struct Charge {
  float charge, brightness;
};
// One battery: full down to half, then in proportion, then the floor of 1.
const Charge Charges[] = {{90, 2.5f}, {60, 2.5f}, {45, 1.125f}, {42, 1.05f}, {20, 1}, {0, 1}};

TEST_F(DimmingLamp, TheFrameLightsWithTheBrightnessTheBatteryLeaves) {
  for (const Charge& c : Charges) {
    DrainTo(c.charge);
    SCOPED_TRACE(::testing::Message() << "charge " << battery->batteryLife);
    WorldScene scene;
    scene.Gather(*app, camera, 16.0f / 9, 0);
    ASSERT_EQ(scene.lights().size(), 1u);
    const LightInstance& drawn = scene.lights()[0];
    EXPECT_NEAR(drawn.color.r, lamp->color.r * c.brightness, 0.02f);
    EXPECT_NEAR(drawn.color.g, lamp->color.g * c.brightness, 0.02f);
  }
}

// On a display: the lit middle of the wall at each charge, darker as the charge runs low.
TEST_F(DimmingLamp, TheLitWallGetsDarkerAsTheChargeRunsDown) {
  if (!testing::HasDisplay()) GTEST_SKIP() << testing::NoDisplay;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(WindowOptions{}, error);
  WorldRenderer renderer;
  ASSERT_TRUE(window && renderer.Init(error)) << error;
  const Vector2 size = window->DrawableSize();
  const ui::Rect middle{{size.x * 0.4f, size.y * 0.4f}, {size.x * 0.2f, size.y * 0.2f}};
  auto draw = [&] {
    WorldScene scene;
    scene.Gather(*app, camera, size.x / size.y, 0);
    renderer.Draw(scene);
    Picture p = ReadFrame(static_cast<int>(size.x), static_cast<int>(size.y));
    window->Swap();
    return p;
  };
  std::vector<float> seen;
  const char* marks[] = {"full", "dimming", "floor"};
  const float charges[] = {90, 45, 5};
  for (int i = 0; i < 3; ++i) {
    DrainTo(charges[i]);
    const Picture p = draw();
    seen.push_back(p.MeanLuma(middle));
    std::string e;
    WritePng(
        p,
        std::filesystem::temp_directory_path() / (std::string("egress_lamp_") + marks[i] + ".png"),
        e);
  }
  EXPECT_GT(seen[0], 20) << "a full lamp lights the wall";
  EXPECT_LT(seen[1], seen[0] * 0.8f) << "at 45 the lamp gives less than half its light";
  EXPECT_LT(seen[2], seen[1]) << "and at the floor less again";
  EXPECT_GT(seen[2], 2) << "but the wall is still to be seen";
}

}  // namespace
}  // namespace egress::client
