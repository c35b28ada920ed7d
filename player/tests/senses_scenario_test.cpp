// The avatar's lamp, breath and steps in the shipped levels, on two devices of one room:
// the lamp drains from the start and its key switches the own lamp only, a battery lights
// an empty lamp again, the stamina zones fill the own stamina only, and steps sound from
// the walk, quieter for other players and from the water steps in a pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/character/AttributeManager.h"
#include "platform/input/Input.h"
#include "platform/input/TouchKeyButton.h"
#include "platform/render/Light.h"
#include "player/AxisLocomotion.h"
#include "player/FlashLightManager.h"
#include "player/FootstepHandler.h"
#include "player/tests/TapScenario.h"
#include "world/AvatarTeleport.h"

namespace egress::player {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

class Senses : public testing::TapScenario {
 protected:
  static GameObject& Avatar(Device& d) { return *Registry(d)->character; }
  // d's copy of the avatar of `owner`.
  static GameObject* CopyOf(Device& d, Device& owner) {
    auto* view = Avatar(owner).GetComponent<room::NetworkView>();
    room::NetworkView* found = d.Room().FindView(view->ViewId());
    return found ? &found->gameObject() : nullptr;
  }
  static FlashLightManager& Lamp(GameObject& avatar) {
    return *avatar.GetComponentInChildren<FlashLightManager>();
  }
  static bool LampLit(GameObject& avatar) {
    return avatar.transform().Find("CameraAnchor/Flashlight")->gameObject().activeSelf();
  }
  // A press of the display's light button, as a finger gives it.
  void PressLightButton(Device& d) {
    App::Scope scope(*d.app);
    auto* button = d.app->Find("Hud")
                       ->transform()
                       .Find("Canvas/FlashLightButton")
                       ->gameObject()
                       .GetComponent<input::TouchKeyButton>();
    ASSERT_NE(button, nullptr);
    button->OnPointerDown({});
    game.Step();
    button->OnPointerUp({});
    game.RunFor(0.2);
  }
  static character::Attribute& Stamina(GameObject& avatar) {
    return *avatar.GetComponent<character::AttributeManager>()->GetAttribute("Stamina");
  }
  // The steps d heard from the avatar `owner` since the last call.
  static std::vector<PlayedSound> Steps(Device& d, GameObject& avatar) {
    RecordingAudioBackend& heard = *d.app->Service<AudioSystem>().recorder();
    const std::string source = avatar.name() + "/Footsteps";
    std::vector<PlayedSound> out;
    for (const PlayedSound& s : heard.played)
      if (s.source.size() >= source.size() &&
          s.source.compare(s.source.size() - source.size(), source.size(), source) == 0)
        out.push_back(s);
    heard.Clear();
    return out;
  }
  // Forward on the device's stick, as a player walks.
  void Walk(Device& d, double seconds) {
    App::Scope scope(*d.app);
    auto& in = d.app->Service<input::Input>();
    if (!Avatar(d).GetComponent<AxisLocomotion>()) {
      Avatar(d).AddComponent<AxisLocomotion>();
      in.RegisterAxis(AxisLocomotion::VerticalAxis);
    }
    in.SetAxis(AxisLocomotion::VerticalAxis, 1);
    game.RunFor(seconds);
    in.SetAxis(AxisLocomotion::VerticalAxis, 0);
    game.RunFor(0.5);
  }
};

TEST_F(Senses, TheLampDrainsFromTheStartAndItsButtonSwitchesTheOwnLampOnly) {
  Device& a = Join("a", "Level0");
  Device& b = Join("b", "Level0");
  game.RunFor(1);
  FlashLightManager& lamp = Lamp(Avatar(a));
  EXPECT_TRUE(lamp.usingFlashLight);
  EXPECT_TRUE(lamp.IsDraining());
  EXPECT_LT(lamp.batteryLife, 300) << "it starts with three batteries";
  EXPECT_GT(lamp.batteryLife, 290);
  EXPECT_FLOAT_EQ(lamp.light->intensity, 2.5f) << "full brightness above half a battery";
  GameObject* bOnA = CopyOf(a, b);
  ASSERT_NE(bOnA, nullptr);

  PressLightButton(a);
  EXPECT_FALSE(LampLit(Avatar(a)));
  EXPECT_FALSE(lamp.usingFlashLight);
  EXPECT_FALSE(lamp.IsDraining());
  const float kept = lamp.batteryLife;
  game.RunFor(2);
  EXPECT_FLOAT_EQ(lamp.batteryLife, kept) << "off, the battery keeps its charge";
  EXPECT_TRUE(LampLit(*bOnA)) << "another player's lamp is not this device's to switch";
  EXPECT_TRUE(Lamp(Avatar(b)).IsDraining());
  EXPECT_TRUE(LampLit(Avatar(b)));

  // The keyboard's L is the same key.
  a.app->Service<input::Input>().PressKey(input::KeyCode::L);
  game.Step();
  a.app->Service<input::Input>().ReleaseKey(input::KeyCode::L);
  game.RunFor(1);
  EXPECT_TRUE(LampLit(Avatar(a)));
  EXPECT_TRUE(lamp.IsDraining());
  EXPECT_LT(lamp.batteryLife, kept);
}

TEST_F(Senses, ABatteryTakenLightsAnEmptyLampAgain) {
  Device& a = Join("a", "AbandonedOffice");
  game.RunFor(0.5);
  FlashLightManager& lamp = Lamp(Avatar(a));
  lamp.batteryLife = 0.5f;
  game.RunFor(1.5);
  ASSERT_EQ(lamp.batteryLife, 0);
  EXPECT_FALSE(lamp.IsDraining()) << "the drain ends with the charge";
  EXPECT_FLOAT_EQ(lamp.light->intensity, 1);
  Tap(a, "Marks/Battery_1");
  EXPECT_FALSE(Present(a, "Marks/Battery_1"));
  EXPECT_EQ(Registry(a)->NotiText->text, "You picked up <color=#FFFF00>Battery</color>");
  EXPECT_GT(lamp.batteryLife, 98);
  EXPECT_LT(lamp.batteryLife, 100);
  EXPECT_TRUE(lamp.IsDraining());
  EXPECT_FLOAT_EQ(lamp.light->intensity, 2.5f);
}

TEST_F(Senses, AStaminaZoneFillsTheOwnStaminaOnly) {
  Device& a = Join("a", "Poolrooms");
  Device& b = Join("b", "Poolrooms");
  game.RunFor(1);
  const Vector3 zone = a.app->Find("Marks/StaminaZone_1")->transform().position();
  character::Attribute& own = Stamina(Avatar(a));
  own.autoUpdateAmount = 0;  // no breath back by itself while the test looks
  own.SetMaxValue(50);
  own.SetValue(20);
  // b walks in: on a's device its copy passes through and a's stamina stays.
  world::TeleportAvatar(Avatar(b), zone);
  ASSERT_TRUE(game.RunUntil(
      [&] { return Vector3::Distance(CopyOf(a, b)->transform().position(), zone) < 0.3f; }, 5));
  game.RunFor(0.5);
  EXPECT_FLOAT_EQ(own.Value(), 20);
  EXPECT_FLOAT_EQ(own.MaxValue(), 50);
  // a walks in: full at once, and the ceiling too.
  world::TeleportAvatar(Avatar(a), zone + Vector3{0.5f, 0, 0});
  game.RunFor(0.1);
  EXPECT_FLOAT_EQ(own.Value(), 100);
  EXPECT_FLOAT_EQ(own.MaxValue(), 100);
}

TEST_F(Senses, StepsSoundFromTheWalkQuieterForOthersAndSplashInAPool) {
  Device& a = Join("a", "Poolrooms");
  Device& b = Join("b", "Poolrooms");
  game.RunFor(1);
  GameObject* aOnB = CopyOf(b, a);
  ASSERT_NE(aOnB, nullptr);
  Steps(a, Avatar(a));
  Steps(b, *aOnB);
  game.RunFor(1);
  EXPECT_TRUE(Steps(a, Avatar(a)).empty()) << "standing still makes no steps";

  auto check = [&](const std::vector<PlayedSound>& steps, const std::vector<std::string>& clips,
                   float volume) {
    ASSERT_GE(steps.size(), 3u);
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NE(std::find(clips.begin(), clips.end(), steps[i].clip), clips.end()) << steps[i].clip;
      EXPECT_FLOAT_EQ(steps[i].volume, volume);
      if (i > 0) {
        EXPECT_NE(steps[i].clip, steps[i - 1].clip) << "never the same clip twice";
      }
    }
  };
  const std::vector<std::string> dry = {"Footstep1", "Footstep2", "Footstep3"};
  const std::vector<std::string> wet = {"WaterStep1", "WaterStep2"};
  Walk(a, 2.5);
  {
    SCOPED_TRACE("dry, own");
    check(Steps(a, Avatar(a)), dry, 1.0f);
  }
  {
    SCOPED_TRACE("dry, another player's");
    check(Steps(b, *aOnB), dry, 0.1f);
  }
  Vector3 pool = a.app->Find("Water/Pool_1")->transform().position();
  pool.y = 0;
  world::TeleportAvatar(Avatar(a), pool);
  game.RunFor(1);
  EXPECT_TRUE(Avatar(a).GetComponent<FootstepHandler>()->isInWater);
  EXPECT_TRUE(aOnB->GetComponent<FootstepHandler>()->isInWater);
  Steps(a, Avatar(a));
  Steps(b, *aOnB);
  Walk(a, 2.5);
  {
    SCOPED_TRACE("in water, own");
    check(Steps(a, Avatar(a)), wet, 0.6f);
  }
  {
    SCOPED_TRACE("in water, another player's");
    check(Steps(b, *aOnB), wet, 0.6f);
  }
}

}  // namespace
}  // namespace egress::player
