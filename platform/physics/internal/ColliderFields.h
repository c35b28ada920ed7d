#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace egress::physics::internal {

// The scene-file fields that every collider type shares.
template <class T>
FieldTable<T>& ColliderFields(FieldTable<T>& fields) {
  return fields.Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
      .Field("center", static_cast<Vector3 T::*>(&Collider::center));
}

}  // namespace egress::physics::internal
