#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Quaternion.h"

namespace egress::world {

// A hinged door that a player with a keyboard swings open and shut by looking at it and
// pressing E (Raycaster_Interactions). It belongs to the device it stands on: nothing of it
// goes over the network, and enemies pass it by. A door marked static never moves and
// loses this component when it starts.
class Door : public Component {
 public:
  enum class RotationOrientation { Y_Axis_Up = 0, Z_Axis_Up = 1, X_Axis_Up = 2 };
  enum class RotationAxisFix { Y = 0, Z = 1 };

  RotationOrientation rotationOrientation = RotationOrientation::Y_Axis_Up;
  bool applyRotationFix = false;
  RotationAxisFix rotationAxisFix = RotationAxisFix::Y;
  float doorOpenAngle = -90;                  // degrees
  float speed = 3;                            // of the turn: a share of what is left, per second
  std::string doorOpenSound, doorCloseSound;  // sound groups, played at the door
  Quaternion doorOpen, doorClosed;            // local rotations
  bool doorStatus = false;                    // open

  // Open when shut, shut when open; the turn takes the door there over the next frames.
  void InteractWithThisDoor();
  bool IsTurning() const { return turning_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Quaternion OpenRotation() const;
  void PlayAtDoor(const std::string& sound);

  bool turning_ = false;
  Quaternion target_;
};

}  // namespace egress::world

template <>
struct egress::EnumNames<egress::world::Door::RotationOrientation> {
  using T = egress::world::Door::RotationOrientation;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"Y_Axis_Up", T::Y_Axis_Up}, {"Z_Axis_Up", T::Z_Axis_Up}, {"X_Axis_Up", T::X_Axis_Up}};
};

template <>
struct egress::EnumNames<egress::world::Door::RotationAxisFix> {
  using T = egress::world::Door::RotationAxisFix;
  static constexpr std::pair<std::string_view, T> items[] = {{"Y", T::Y}, {"Z", T::Z}};
};
