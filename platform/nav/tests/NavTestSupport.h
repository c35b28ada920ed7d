#pragma once

#include <string>
#include <vector>

#include "platform/engine/App.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/tests/NavTestLevels.h"

namespace egress::nav::testing {

// A test component that offers boxes in its object's local space (scene files name it).
class TestBoxes : public Component, public NavGeometry {
 public:
  std::vector<Vector3> centers;
  std::vector<Vector3> sizes;
  void AppendNavGeometry(NavGeometryBuilder& builder) const override;
};

// An agent on a new object at position, with the given radius.
NavMeshAgent* SpawnAgent(App& app, Vector3 position, std::string name = "Agent",
                         float radius = 0.4f);

// Horizontal distance.
float Flat(Vector3 a, Vector3 b);

}  // namespace egress::nav::testing
