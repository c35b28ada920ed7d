#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Color.h"

namespace egress {

enum class LightType { Directional, Point, Spot };

// A lamp. Disabling the component switches it off.
//   {"type": "Light", "lightType": "Spot", "intensity": 1.2, "color": "#FFF4D6",
//    "range": 15, "spotAngle": 45, "shadows": true}
class Light : public Component {
 public:
  LightType type = LightType::Point;
  float intensity = 1;  // 0..100; 1 is a plain lamp
  Color color = Color::White();
  float range = 10;      // metres; Point and Spot
  float spotAngle = 30;  // degrees across the cone; Spot
  bool shadows = false;
};

}  // namespace egress

template <>
struct egress::EnumNames<egress::LightType> {
  static constexpr std::pair<std::string_view, egress::LightType> items[] = {
      {"Directional", egress::LightType::Directional},
      {"Point", egress::LightType::Point},
      {"Spot", egress::LightType::Spot}};
};
