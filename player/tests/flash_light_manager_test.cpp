// The lamp's battery on the virtual clock: how bright each charge is, the drain while the
// lamp is in use, and a battery that lights an empty lamp again.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Light.h"
#include "player/FlashLightManager.h"

namespace egress::player {
namespace {

using egress::testing::TempDir;
using egress::testing::TestOptions;

// A lamp of the given full brightness with its manager, started on one frame.
class Flashlight : public ::testing::Test {
 protected:
  void Make(float fullBrightness, float charge) {
    App::Scope scope(*app);
    GameObject* o = app->CreateObject("Flashlight");
    lamp = o->AddComponent<Light>();
    lamp->type = LightType::Spot;
    lamp->intensity = fullBrightness;
    manager = o->AddComponent<FlashLightManager>();
    manager->light = lamp;
    manager->batteryLife = charge;
    app->Step(0.02);
  }
  void SwitchOn(bool on = true) {
    App::Scope scope(*app);
    manager->ToggleFlashLight(on);
    manager->UpdateBatteryLifeProcess();
  }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.05)
      app->Step(0.05);
  }
  TempDir dir;
  std::unique_ptr<App> app = std::make_unique<App>(TestOptions(dir));
  Light* lamp = nullptr;
  FlashLightManager* manager = nullptr;
};

struct BrightnessCase {
  float charge, full, expected;
};

TEST_F(Flashlight, BrightnessIsFullFromHalfABatteryThenDimsToItsFloor) {
  Make(5, 100);
  EXPECT_FLOAT_EQ(manager->defaultIntensity, 5) << "taken from the lamp when it starts";
  const BrightnessCase cases[] = {
      {100, 5, 5}, {75, 2.5f, 2.5f}, {50, 5, 5},    {49, 5, 2.45f}, {30, 5, 1.5f},
      {30, 2, 1},  {10, 5, 1},       {9.9f, 20, 1}, {5, 5, 1},      {0, 5, 1},
      {40, 20, 7}, {60, 20, 20},  // dimmed: at most 7; full: the lamp's own
  };
  for (const BrightnessCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "charge " << c.charge << ", full " << c.full);
    manager->defaultIntensity = c.full;
    EXPECT_NEAR(manager->getLightIntensity(c.charge), c.expected, 1e-5);
  }
  manager->batteryLife = 42;
  EXPECT_FLOAT_EQ(manager->getLifePercentage(), 0.42f);
}

struct DrainCase {
  double at;  // seconds after switching on
  float charge, brightness;
};

// One battery at the default speed: full for 50 s, dimmer down to 90 s, then the floor.
TEST_F(Flashlight, DrainsASecondPerSecondAndDimsTheLamp) {
  Make(5, 100);
  EXPECT_FALSE(manager->IsDraining()) << "nothing drains before the switch";
  RunFor(3);
  EXPECT_FLOAT_EQ(manager->batteryLife, 100);
  SwitchOn();
  const DrainCase cases[] = {{10, 90, 5}, {45, 55, 5}, {55, 45, 2.25f}, {70, 30, 1.5f},
                             {80, 20, 1}, {89, 11, 1}, {95, 5, 1}};
  double now = 0;
  float before = lamp->intensity;
  for (const DrainCase& c : cases) {
    RunFor(c.at - now);
    now = c.at;
    SCOPED_TRACE(::testing::Message() << c.at << " s on");
    EXPECT_NEAR(manager->batteryLife, c.charge, 0.06);
    EXPECT_NEAR(lamp->intensity, c.brightness, 0.01);
    EXPECT_LE(lamp->intensity, before) << "never brighter as it drains";
    before = lamp->intensity;
  }
}

// At 0 the drain ends by itself; a battery adds a full charge, and the lamp only lights
// up again once the drain is restarted.
TEST_F(Flashlight, AnEmptyLampNeedsABatteryAndARestart) {
  Make(4, 3);
  SwitchOn();
  RunFor(4);
  EXPECT_EQ(manager->batteryLife, 0);
  EXPECT_FALSE(manager->IsDraining());
  EXPECT_FLOAT_EQ(lamp->intensity, 1);
  {
    App::Scope scope(*app);
    manager->AddBatteryLife();
  }
  RunFor(1);
  EXPECT_FLOAT_EQ(manager->batteryLife, 100) << "a battery alone starts nothing";
  EXPECT_FLOAT_EQ(lamp->intensity, 1);
  {
    App::Scope scope(*app);
    manager->UpdateBatteryLifeProcess();
  }
  RunFor(2);
  EXPECT_TRUE(manager->IsDraining());
  EXPECT_NEAR(manager->batteryLife, 98, 0.06);
  EXPECT_FLOAT_EQ(lamp->intensity, 4);
}

TEST_F(Flashlight, SwitchedOffOrNotDrainingByItselfTheChargeStays) {
  Make(5, 100);
  SwitchOn();
  RunFor(10);
  SwitchOn(false);
  RunFor(10);
  EXPECT_NEAR(manager->batteryLife, 90, 0.06) << "off: the drain stopped";
  EXPECT_FALSE(manager->IsDraining());
  SwitchOn();
  ASSERT_TRUE(manager->IsDraining());
  manager->autoReduce = false;
  {
    App::Scope scope(*app);
    manager->UpdateBatteryLifeProcess();
  }
  RunFor(10);
  EXPECT_FALSE(manager->IsDraining()) << "only stopped, none started";
  EXPECT_NEAR(manager->batteryLife, 90, 0.2);  // each start drains its first frame at once
  // Switching on twice leaves one drain, not two.
  manager->autoReduce = true;
  SwitchOn();
  SwitchOn();
  RunFor(10);
  EXPECT_NEAR(manager->batteryLife, 80, 0.3);
}

// Batteries add up without a bound; the drain brings the charge under its ceiling.
TEST_F(Flashlight, BatteriesAddUpAndTheDrainKeepsTheCeiling) {
  Make(5, 100);
  manager->maxBatteryLife = 150;
  {
    App::Scope scope(*app);
    manager->AddBatteryLife();
    manager->AddBatteryLife();
  }
  EXPECT_FLOAT_EQ(manager->batteryLife, 300);
  SwitchOn();
  EXPECT_FLOAT_EQ(manager->batteryLife, 150);
  RunFor(1);
  EXPECT_NEAR(manager->batteryLife, 149, 0.06);
}

}  // namespace
}  // namespace egress::player
