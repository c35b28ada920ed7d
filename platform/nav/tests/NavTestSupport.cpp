/*
 * Feeds a component's boxes to the navigation geometry, spawns agents on new objects and measures
 * distance without height.
 */
#include "platform/nav/tests/NavTestSupport.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"

namespace egress::nav::testing {

EGRESS_REGISTER_COMPONENT(TestBoxes) {
  fields.Field("centers", &TestBoxes::centers).Field("sizes", &TestBoxes::sizes);
}

void TestBoxes::AppendNavGeometry(NavGeometryBuilder& builder) const {
  // Centres and sizes pair up by index; when one list is longer, its extra entries are ignored.
  for (size_t i = 0; i < centers.size() && i < sizes.size(); ++i)
    builder.AddBox(transform(), centers[i], sizes[i]);
}

NavMeshAgent* SpawnAgent(App& app, Vector3 position, std::string name, float radius) {
  GameObject* o = app.CreateObject(std::move(name));
  o->transform().set_position(position);
  auto* agent = o->AddComponent<NavMeshAgent>();
  agent->radius = radius;
  return agent;
}

float Flat(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace egress::nav::testing
