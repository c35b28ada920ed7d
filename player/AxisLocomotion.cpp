/*
 * Passes the input service's axes and sprint key to the character components on the same object;
 * Awake registers the axes that Update then reads.
 */
#include "player/AxisLocomotion.h"

#include "platform/character/CharacterLocomotion.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/Input.h"

namespace egress::player {

void AxisLocomotion::Awake() {
  auto& input = app().Service<input::Input>();
  input.RegisterAxis(HorizontalAxis);
  input.RegisterAxis(VerticalAxis);
}

void AxisLocomotion::Update() {
  auto* locomotion = GetComponent<character::CharacterLocomotion>();
  if (!locomotion) return;
  auto& input = app().Service<input::Input>();
  locomotion->SetInput({input.GetAxis(HorizontalAxis), input.GetAxis(VerticalAxis)});
  auto* sprint = GetComponent<character::SpeedChange>();
  // A character without a SpeedChange still walks.
  if (!sprint) return;
  // Tried on the press itself, so holding the key does not repeat a refused start.
  if (input.GetKeyDown(SprintKey))
    locomotion->TryStartAbility(*sprint);
  else if (input.GetKeyUp(SprintKey))
    locomotion->TryStopAbility(*sprint);
}

void AxisLocomotion::OnDisable() {
  // Update no longer runs to replace the last input, so it is zeroed here.
  if (auto* locomotion = GetComponent<character::CharacterLocomotion>()) locomotion->SetInput({});
}

EGRESS_REGISTER_COMPONENT(AxisLocomotion) {}

}  // namespace egress::player
