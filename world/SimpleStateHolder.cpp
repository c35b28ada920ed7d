/*
 * Lets scene data set the `IsUpstairs` flag; the component has no behaviour.
 */
#include "world/SimpleStateHolder.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

EGRESS_REGISTER_COMPONENT(SimpleStateHolder) {
  fields.Field("IsUpstairs", &SimpleStateHolder::IsUpstairs);
}

}  // namespace egress::world
