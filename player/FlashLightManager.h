#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace egress {
class AudioSource;
class Light;
}  // namespace egress

namespace egress::player {

// The player's lamp and its battery: while the lamp is in use the charge runs down by
// reduceSpeed a second, and below half a battery the lamp dims with it. The scene binds the
// switch (ToggleFlashLight, then UpdateBatteryLifeProcess) and a battery taken adds one.
// Nothing of it travels over the network.
class FlashLightManager : public Component {
 public:
  static constexpr float OneBattery = 100;  // the charge of one battery, a full lamp
  static constexpr float DimBelow = 50;     // full brightness from this charge up
  static constexpr float FloorBelow = 10;   // the floor brightness below this charge

  float batteryLife = 0;          // charge left; 100 is a full battery
  float maxBatteryLife = 100000;  // the most the drain leaves in the battery
  float reduceSpeed = 1;          // charge lost per second of use
  bool autoReduce = true;         // drain while the lamp is in use
  bool usingFlashLight = false;   // the lamp is switched on
  Ref<Light> light;               // the lamp whose brightness follows the charge
  float defaultIntensity = 0;     // full brightness: the lamp's when this starts
  float minIntensity = 1;         // the dimmest the lamp gets
  float maxIntensity = 7;         // the brightest a dimmed lamp gets
  Ref<AudioSource> source;        // for the switch sounds; taken when this starts
  std::string onSound, offSound;  // the switch sounds

  // Takes the full brightness from the lamp.
  void Init();
  // Records whether the lamp is on; UpdateBatteryLifeProcess then starts or stops the drain.
  void ToggleFlashLight(bool on);
  // Stops a running drain, and starts a new one while the lamp is on and drains by itself.
  void UpdateBatteryLifeProcess();
  // One battery more; the drain keeps the charge under maxBatteryLife.
  void AddBatteryLife();
  // The switch's own call; the lamp's state comes through ToggleFlashLight.
  void Switch() {}
  // The drain, once a frame until the charge is gone.
  Routine ReduceBattery();

  float getLifePercentage() const { return batteryLife / OneBattery; }
  // The brightness the lamp has at a charge.
  float getLightIntensity(float charge) const;
  float getLightIntensity() const { return getLightIntensity(batteryLife); }
  bool IsDraining() const { return IsRoutineRunning(drain_); }

 protected:
  void Start() override;

 private:
  void SetIntensity(float intensity);
  RoutineHandle drain_;
};

}  // namespace egress::player
