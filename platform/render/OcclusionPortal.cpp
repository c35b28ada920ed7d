/*
 * Registers OcclusionPortal so that a scene file can set its open flag.
 */
#include "platform/render/OcclusionPortal.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress {

EGRESS_REGISTER_COMPONENT(OcclusionPortal) {
  fields.Field("open", &OcclusionPortal::open);
}

}  // namespace egress
