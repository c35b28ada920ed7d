#pragma once

#include "platform/engine/Component.h"

namespace egress {

// An opening (a doorway) that lets the renderer see through when open; a closed one
// hides what lies behind it.
//   {"type": "OcclusionPortal", "open": false}
class OcclusionPortal : public Component {
 public:
  bool open = true;
};

}  // namespace egress
