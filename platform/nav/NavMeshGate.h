#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress::nav {

class NavigationWorld;

// What a gate lets through: an open or a shut door that agents may open walks like any
// other ground; a blocked one is left out of every path and stops agents at its edge. A
// door that agents open and walkers (players) cannot is Barred: agents cross it, a walker's
// path (PathFor::Walkers) does not.
enum class NavGateState { Open, Closed, Blocked, Barred };

// A box on the ground (a door's opening) whose nav mesh polygons are its own: its state
// changes what agents may cross without building the mesh again. The box is taken, in its
// object's space, when the scene's mesh is built.
//   {"type": "NavMeshGate", "center": [0, 0.9, 0], "size": [1.6, 2, 0.6]}
class NavMeshGate : public Component {
 public:
  Vector3 center{0, 0.9f, 0};
  Vector3 size{1, 2, 0.6f};  // metres, along the object's axes

  NavGateState state() const { return state_; }
  // Applied to the current mesh at once; a later build applies it too.
  void SetState(NavGateState state);

 private:
  friend class NavigationWorld;
  NavGateState state_ = NavGateState::Closed;
  NavigationWorld* world_ = nullptr;
  int index_ = -1;  // the gate's number in the current mesh
};

}  // namespace egress::nav
