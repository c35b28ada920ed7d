/*
 * Slides a drawer between two states and keeps peers in step by sending the wanted state, not a
 * toggle. A tap goes through OpenDrawerEvent, which raises the event and then makes the same
 * OpenDrawer call that a received event leads to. OpenDrawer picks the direction and Slide runs
 * the tween, whose completion updates the flags and then applies a wish stored meanwhile.
 */
#include "world/DrawerHandler.h"

#include "net/RoomKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Outline.h"
#include "platform/room/RoomService.h"
#include "platform/tween/Tweens.h"
#include "world/ItemBehaviour.h"

namespace egress::world {

void DrawerHandler::Start() {
  source = GetComponent<AudioSource>();
  highlight = GetComponent<Outline>();
}

void DrawerHandler::OpenDrawerEvent() {
  if (isDrawerOperating) return;
  room::RoomService::Of(app()).RaiseEvent(net::events::DrawerOperated,
                                          room::Value::Array{drawerID, !isOpen},
                                          room::EventReceivers::Others);
  OpenDrawer(!isOpen);
}

void DrawerHandler::OpenDrawer(bool val) {
  if (isDrawerOperating) {
    // Another peer's wish that arrives during the slide; the last one counts.
    wanted_ = val;
    return;
  }
  // A wish for the state the drawer already has is dropped, so a repeated event neither moves it
  // nor plays a sound.
  if (val == isOpen) return;
  if (!isOpen)
    RPC_OpenDrawer();
  else if (CanClosedrawer)
    RPC_CloseDrawer();
}

void DrawerHandler::Slide(float by, bool opening) {
  isDrawerOperating = true;
  // The goal is relative to the present place, so a slide may start only when none is running.
  // With targetPos 1 a drawer at z 0.2 opens to 1.2 and closes back to 0.2; a start halfway would
  // shift both ends.
  float to = transform().localPosition().z + by;
  app()
      .Service<Tweens>()
      .MoveLocal(transform(), Axis::Z, to, duration)
      .OnComplete([self = Ref<DrawerHandler>(this), opening] {
        // The drawer may be destroyed before the tween ends.
        if (!self) return;
        // Both flags must be set before the stored wish is applied: with isDrawerOperating still
        // true, OpenDrawer would merely store the wish again.
        self->isDrawerOperating = false;
        self->isOpen = opening;
        // The wish is cleared as it is taken, or it would be applied again after the next slide.
        if (auto wanted = std::exchange(self->wanted_, std::nullopt)) self->OpenDrawer(*wanted);
      });
}

void DrawerHandler::RPC_OpenDrawer() {
  if (isDrawerOperating || isOpen) return;
  if (highlight) highlight->SetHighlighted(false);
  Slide(targetPos, true);
  OpenSound();
}

void DrawerHandler::RPC_CloseDrawer() {
  if (isDrawerOperating || !isOpen) return;
  Slide(-targetPos, false);
  CloseSound();
}

void DrawerHandler::OpenSound() {
  if (source) source->PlayOneShot(drawerOpen, 1);
}

void DrawerHandler::CloseSound() {
  if (source) source->PlayOneShot(drawerClose, 1);
}

void DrawerHandler::OnTriggerEnter(physics::Collider& other) {
  OutlineOnEnter(*this, highlight.Get(), other);
}

void DrawerHandler::OnTriggerExit(physics::Collider& other) {
  OutlineOnExit(highlight.Get(), other);
}

EGRESS_REGISTER_COMPONENT(DrawerHandler) {
  fields.Field("targetPos", &DrawerHandler::targetPos, -10, 10)
      .Field("duration", &DrawerHandler::duration, 0, 10)
      .Field("CanClosedrawer", &DrawerHandler::CanClosedrawer)
      .Field("drawerOpen", &DrawerHandler::drawerOpen, ClipName)
      .Field("drawerClose", &DrawerHandler::drawerClose, ClipName);
}

}  // namespace egress::world
