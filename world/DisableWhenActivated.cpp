/*
 * Switches off the listed objects on each enable, passing over empty references; nothing here
 * switches them on again.
 */
#include "world/DisableWhenActivated.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

void DisableWhenActivated::OnEnable() {
  for (const Ref<GameObject>& object : objects)
    if (GameObject* o = object.Get()) o->SetActive(false);
}

EGRESS_REGISTER_COMPONENT(DisableWhenActivated) {
  fields.Field("objects", &DisableWhenActivated::objects);
}

}  // namespace egress::world
