/*
 * Measures on each fixed step how far the character went over the ground and, while the ability is
 * active and the movement fast enough, takes that step's share from the attribute. Reaching the
 * minimum stops the ability, and CanStartAbility() refuses until the value has risen.
 */
#include "platform/character/SpeedChange.h"

#include "platform/character/AttributeManager.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::character {

Attribute* SpeedChange::FindAttribute() const {
  if (attributeName.empty()) return nullptr;
  auto* manager = GetComponent<AttributeManager>();
  return manager ? manager->GetAttribute(attributeName) : nullptr;
}

void SpeedChange::Start() {
  if (!attributeName.empty() && FindAttribute() == nullptr)
    log().Error("SpeedChange on '" + gameObject().Path() + "': no attribute '" + attributeName +
                "' on the object; the ability costs nothing");
}

bool SpeedChange::CanStartAbility() const {
  const Attribute* attribute = FindAttribute();
  return attribute == nullptr || !attribute->IsAtMinimum();
}

void SpeedChange::FixedUpdate() {
  Vector3 position = transform().position();
  Vector3 moved = position - lastPosition_;
  moved.y = 0;
  // The first step has no earlier position to compare with, so it does not count as movement. At
  // 0.1 m/s and steps of 0.02 s the threshold is 0.002 m.
  bool moving = measured_ && moved.Magnitude() >= minimumMovementSpeed * FrameTime::FixedDeltaTime;
  // Kept up to date while inactive too, so that starting does not charge for ground covered
  // earlier.
  lastPosition_ = position;
  measured_ = true;
  if (!IsActive() || !moving) return;
  Attribute* attribute = FindAttribute();
  if (attribute == nullptr) return;
  attribute->Add(-attributeConsumption * static_cast<float>(FrameTime::FixedDeltaTime));
  if (attribute->IsAtMinimum()) StopAbility();
}

EGRESS_REGISTER_COMPONENT(SpeedChange) {
  fields.Field("speedChangeMultiplier", &SpeedChange::speedChangeMultiplier, 0.001, 1000)
      .Field("attributeName", &SpeedChange::attributeName)
      .Field("attributeConsumption", &SpeedChange::attributeConsumption, 0, 1e6)
      .Field("minimumMovementSpeed", &SpeedChange::minimumMovementSpeed, 0, 1000);
}

}  // namespace egress::character
