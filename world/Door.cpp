/*
 * Swings a door between two local rotations recorded at start. An interaction only picks the
 * target and the sound; Update then eases the leaf towards it frame by frame and flips doorStatus
 * once it arrives.
 */
#include "world/Door.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"

namespace egress::world {

namespace {
// Degrees from the target at which a turn counts as done.
constexpr float DoneWithin = 0.5f;
}  // namespace

void Door::Start() {
  if (gameObject().isStatic()) {
    log().Warning(
        "This door has been set to static and won't be openable. Doorscript has been "
        "removed.");
    app().Destroy(this);
    return;
  }
  // Must come before OpenRotation, which falls back to this value. Both rotations are taken from
  // the pose at start, so the door has to stand shut then.
  doorClosed = transform().localRotation();
  doorOpen = OpenRotation();
}

Quaternion Door::OpenRotation() const {
  Vector3 e = transform().localEulerAngles();
  switch (rotationOrientation) {
    case RotationOrientation::Y_Axis_Up:
      return Quaternion::Euler(e.x, e.y + doorOpenAngle, e.z);
    case RotationOrientation::Z_Axis_Up:
      return Quaternion::Euler(e.x, e.y, e.z + doorOpenAngle);
    case RotationOrientation::X_Axis_Up:
      if (!applyRotationFix) return Quaternion::Euler(e.x + doorOpenAngle, e.y, e.z);
      // With the fix on, doorOpenAngle plays no part: x gains 90 degrees, while y and z take fixed
      // values.
      return rotationAxisFix == RotationAxisFix::Y ? Quaternion::Euler(e.x + 90, 90, 270)
                                                   : Quaternion::Euler(e.x + 90, 270, 90);
  }
  return doorClosed;
}

// Opening sounds at once; closing sounds as the leaf comes home.
void Door::InteractWithThisDoor() {
  // doorStatus still holds the old state until the turn ends, so a call during a turn picks the
  // same target again.
  turning_ = true;
  if (doorStatus) {
    target_ = doorClosed;
    std::string sound = doorCloseSound;
    Invoke([this, sound] { PlayAtDoor(sound); }, speed / 50);
  } else {
    target_ = doorOpen;
    PlayAtDoor(doorOpenSound);
  }
}

void Door::Update() {
  if (!turning_) return;
  float step = static_cast<float>(app().Time().deltaTime) * speed;
  // Each frame covers a share of the remaining angle, so the leaf slows as it nears the target. At
  // speed 3 and 60 frames per second the share is 0.05, and a 90 degree turn takes about 102
  // frames, or 1.7 seconds.
  Quaternion now = Quaternion::Slerp(transform().localRotation(), target_, step);
  if (Quaternion::Angle(now, target_) > DoneWithin) {
    transform().set_localRotation(now);
    return;
  }
  // Easing by shares would not land exactly on the target, so the last half degree is snapped and
  // no error builds up over many turns.
  transform().set_localRotation(target_);
  turning_ = false;
  doorStatus = !doorStatus;
}

void Door::PlayAtDoor(const std::string& sound) {
  if (!sound.empty()) app().Service<AudioSystem>().PlaySoundGroup(sound, transform().position());
}

EGRESS_REGISTER_COMPONENT(Door) {
  fields.Field("rotationOrientation", &Door::rotationOrientation)
      .Field("applyRotationFix", &Door::applyRotationFix)
      .Field("rotationAxisFix", &Door::rotationAxisFix)
      .Field("doorOpenAngle", &Door::doorOpenAngle, -360, 360)
      .Field("speed", &Door::speed, 0.01, 100)
      .Field("doorOpenSound", &Door::doorOpenSound, SoundGroupName)
      .Field("doorCloseSound", &Door::doorCloseSound, SoundGroupName)
      .Field("doorStatus", &Door::doorStatus);
}

}  // namespace egress::world
