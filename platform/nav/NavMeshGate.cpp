/*
 * Keeps a gate's state and passes a change on to its navigation world if it has one; repeating the
 * current state does nothing.
 */
#include "platform/nav/NavMeshGate.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/nav/NavigationWorld.h"

namespace egress::nav {

void NavMeshGate::SetState(NavGateState state) {
  if (state == state_) return;
  state_ = state;
  if (world_) world_->SetGateState(index_, state_);
}

EGRESS_REGISTER_COMPONENT(NavMeshGate) {
  fields.Field("center", &NavMeshGate::center).Field("size", &NavMeshGate::size);
}

}  // namespace egress::nav
