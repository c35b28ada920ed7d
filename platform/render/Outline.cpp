/*
 * Exposes the outline's colour and width to level data, with 0 and 64 as the width's bounds.
 */
#include "platform/render/Outline.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress {

EGRESS_REGISTER_COMPONENT(Outline) {
  fields.Field("outlineColor", &Outline::outlineColor)
      .Field("outlineWidth", &Outline::outlineWidth, 0, 64);
}

}  // namespace egress
