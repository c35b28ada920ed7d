#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace egress::physics::internal {

// The scene-file fields that every collider type shares.
template <class T>
FieldTable<T>& ColliderFields(FieldTable<T>& fields) {
  return fields.Property("isTrigger", static_cast<void (T::*)(bool)>(&Collider::set_isTrigger))
      .Property("center", static_cast<void (T::*)(Vector3)>(&Collider::set_center));
}

}  // namespace egress::physics::internal
