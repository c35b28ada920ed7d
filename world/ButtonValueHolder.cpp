/*
 * Registers the component with its index as a field limited to 0 through 1000.
 */
#include "world/ButtonValueHolder.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

EGRESS_REGISTER_COMPONENT(ButtonValueHolder) {
  fields.Field("btnIndex", &ButtonValueHolder::btnIndex, 0, 1000);
}

}  // namespace egress::world
