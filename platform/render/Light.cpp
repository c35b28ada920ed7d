#include "platform/render/Light.h"

namespace egress {

// Registers the fields a scene file can set on a Light; "lightType" fills type because "type"
// names the component.
EGRESS_REGISTER_COMPONENT(Light) {
  fields.Field("lightType", &Light::type)
      .Field("intensity", &Light::intensity, 0, 100)
      .Field("color", &Light::color)
      .Field("range", &Light::range, 0, 1e4)
      .Field("spotAngle", &Light::spotAngle, 1, 179)
      .Field("shadows", &Light::shadows);
}

}  // namespace egress
