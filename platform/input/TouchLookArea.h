#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/math/Vector3.h"

namespace egress::input {

struct Finger;

// The part of the screen where a finger turns the view, as a thumb does on a phone:
//   {"type": "TouchLookArea", "areaMin": [0.4, 0], "areaMax": [1, 1], "sensitivity": 0.15}
// A finger that touches inside the area (viewport fractions of the screen, from the lower
// left) and that no UI control took (the stick, a button) drives the look axes of Input
// while it is held: every pixel it moves adds `sensitivity` to them, right and up. One
// finger looks at a time; one that touches while another looks is left alone. A short
// touch that stays in place is still a tap on the world.
class TouchLookArea : public Component {
 public:
  Vector2 areaMin{0, 0};
  Vector2 areaMax{1, 1};
  float sensitivity = 0.15f;  // [Limit: >= 0] look units per pixel
  bool invertY = false;

  // The finger that looks now, or -1.
  int lookingFinger() const { return finger_; }
  bool Contains(Vector2 screenPoint) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Down(const Finger& finger);
  void Move(const Finger& finger);
  void Up(const Finger& finger);

  int finger_ = -1;
  Vector2 last_;
  uint64_t downToken_ = 0, moveToken_ = 0, upToken_ = 0;
};

}  // namespace egress::input
