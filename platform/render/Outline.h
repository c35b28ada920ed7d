#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace egress {

// The highlighter that draws a coloured edge around its object (and the object's
// children) while highlighted: how an item, door or hiding spot shows that it can be used.
//   {"type": "Outline", "outlineColor": "#FFD700", "outlineWidth": 4}
class Outline : public Component {
 public:
  Color outlineColor = Color::White();
  float outlineWidth = 2;  // pixels

  void SetHighlighted(bool on) { highlighted_ = on; }
  // Drawn only while the component is enabled too.
  bool highlighted() const { return highlighted_; }

 private:
  bool highlighted_ = false;
};

}  // namespace egress
