/*
 * Lights a hiding spot's outline when an object with the outliner tag enters its trigger, and puts
 * it out on exit or when the timed routine ends. GetHidePos stands apart from this and gives the
 * place for a hiding player.
 */
#include "world/HideHandler.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Outline.h"

namespace egress::world {

Transform& HideHandler::GetHidePos() const {
  GameObject* pos = hidePos.Get();
  return pos ? pos->transform() : transform();
}

void HideHandler::Start() {
  outline_ = GetComponent<Outline>();
}

void HideHandler::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag(OutlinerTag) || !outline_) return;
  outline_->SetHighlighted(true);
  StartRoutine(HighlightFor(HighlightSeconds));
}

void HideHandler::OnTriggerExit(physics::Collider& other) {
  if (other.gameObject().CompareTag(OutlinerTag) && outline_) outline_->SetHighlighted(false);
}

Routine HideHandler::HighlightFor(double seconds) {
  co_await WaitSeconds(seconds);
  // Tested again, as the outline may have gone during the wait.
  if (outline_) outline_->SetHighlighted(false);
}

EGRESS_REGISTER_COMPONENT(HideHandler) {
  fields.Field("hidePos", &HideHandler::hidePos);
}

}  // namespace egress::world
