#pragma once

#include <optional>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/PhysicsTypes.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::character {
class CameraController;
}

namespace egress::bots {

// What a bot does with the device as a player's thumbs do: it turns the view by feeding
// the look axes (as a drag on the touch-look area does), taps the screen at its centre
// where the view points, and reads what lies under that centre. Think() once before each
// frame, before anything else of the bot.
class BotHands {
 public:
  // How far a tap's ray reaches, as the game casts it.
  static constexpr float TapReach = 3.0f;
  // The most the view turns in one frame, degrees: a quick thumb.
  static constexpr float MaxTurn = 12;

  explicit BotHands(App& app);

  void Think();

  // Turns the view toward a point (at most MaxTurn degrees a frame, yaw and pitch); true
  // when the view already points within `tolerance` degrees of it.
  bool LookAt(Vector3 point, float tolerance);
  // Where the view is and where it points (the main camera); false without one.
  bool View(Vector3& eye, Vector3& forward) const;
  // What a tap at the centre of the screen would hit now, within `reach`: the layers the
  // game's tap ray sees, solid colliders and triggers alike.
  std::optional<physics::RaycastHit> UnderCentre(float reach = TapReach) const;
  // Whether the object, or a part of it (a child), lies under the centre.
  bool Covers(const GameObject& target, float reach = TapReach) const;
  // A finger touches the centre of the screen now and lifts in the next frame (a tap).
  // False while the previous tap is still down.
  bool TapCentre();
  // A finger touches the middle of an on-screen control (a HUD button) and lifts in the
  // next frame; false while the previous tap is still down or when the control has no
  // place on the screen.
  bool TapControl(const GameObject& control);
  int taps() const { return taps_; }

 private:
  // The main camera, found again only when it goes (a scene change).
  character::CameraController* Camera() const;

  App& app_;
  mutable Ref<character::CameraController> camera_;
  bool Tap(Vector2 screenPoint);

  bool fingerDown_ = false;
  Vector2 fingerAt_;
  int taps_ = 0;
};

}  // namespace egress::bots
