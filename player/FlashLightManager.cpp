/*
 * Runs a battery down in a coroutine and sets a light's intensity from the charge left.
 * ToggleFlashLight just stores the flag, so UpdateBatteryLifeProcess has to follow it for the
 * drain to start or stop. Init comes before the drain, because the brightness is scaled from the
 * intensity it reads.
 */
#include "player/FlashLightManager.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Light.h"
#include "platform/ui/UiMethods.h"

namespace egress::player {

void FlashLightManager::Start() {
  if (!source) source = GetComponent<AudioSource>();
  Init();
}

void FlashLightManager::Init() {
  // Reading this from a lamp already dimmed would make the dimmed value the new full brightness.
  if (light) defaultIntensity = light->intensity;
}

void FlashLightManager::ToggleFlashLight(bool on) {
  usingFlashLight = on;
}

void FlashLightManager::UpdateBatteryLifeProcess() {
  // Stopping first keeps a repeated call from leaving two drains, which would take the charge
  // twice a frame.
  StopRoutine(drain_);
  if (usingFlashLight && autoReduce) drain_ = StartRoutine(ReduceBattery());
}

void FlashLightManager::AddBatteryLife() {
  batteryLife += OneBattery;
}

float FlashLightManager::getLightIntensity(float charge) const {
  if (charge < FloorBelow) return minIntensity;
  if (charge >= DimBelow) return defaultIntensity;
  // With a defaultIntensity of 4, a charge of 30 gives 30 / 100 * 4 = 1.2, while 20 gives 0.8 and
  // is raised to a minIntensity of 1.
  const float dimmed = charge / OneBattery * defaultIntensity;
  // The upper limit is applied last, so it wins if the fields are set with the minimum above the
  // maximum.
  return std::min(std::max(dimmed, minIntensity), maxIntensity);
}

void FlashLightManager::SetIntensity(float intensity) {
  if (light) light->intensity = intensity;
}

// The lamp keeps the brightness of its last charge when the battery is empty; a battery
// taken then needs UpdateBatteryLifeProcess to light it up again.
Routine FlashLightManager::ReduceBattery() {
  while (batteryLife > 0) {
    // Scaled by the frame time: at a reduceSpeed of 1, a frame of 0.02 seconds takes 0.02.
    const float charge = batteryLife - reduceSpeed * static_cast<float>(app().Time().deltaTime);
    // A charge of exactly 0 takes the other branch, gets minIntensity there as well, and ends the
    // loop at its next check.
    if (charge < 0) {
      batteryLife = 0;
      SetIntensity(minIntensity);
    } else {
      batteryLife = std::min(charge, maxBatteryLife);
      SetIntensity(getLightIntensity(batteryLife));
    }
    co_await NextFrame();
  }
}

EGRESS_REGISTER_COMPONENT(FlashLightManager) {
  fields.Field("batteryLife", &FlashLightManager::batteryLife, 0, 1e7)
      .Field("maxBatteryLife", &FlashLightManager::maxBatteryLife, 0, 1e7)
      .Field("reduceSpeed", &FlashLightManager::reduceSpeed, 0, 1e4)
      .Field("autoReduce", &FlashLightManager::autoReduce)
      .Field("usingFlashLight", &FlashLightManager::usingFlashLight)
      .Field("light", &FlashLightManager::light)
      .Field("minIntensity", &FlashLightManager::minIntensity, 0, 100)
      .Field("maxIntensity", &FlashLightManager::maxIntensity, 0, 100)
      .Field("source", &FlashLightManager::source)
      .Field("onSound", &FlashLightManager::onSound)
      .Field("offSound", &FlashLightManager::offSound);
}

EGRESS_REGISTER_UI_METHODS(FlashLightManager) {
  methods.Method("ToggleFlashLight", &FlashLightManager::ToggleFlashLight)
      .Method("UpdateBatteryLifeProcess", &FlashLightManager::UpdateBatteryLifeProcess)
      .Method("AddBatteryLife", &FlashLightManager::AddBatteryLife)
      .Method("Switch", &FlashLightManager::Switch);
}

}  // namespace egress::player
