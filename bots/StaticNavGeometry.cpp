/*
 * Feeds the nav mesh by registering a callback that turns a level's static box colliders into
 * boxes for the builder.
 */
#include "bots/StaticNavGeometry.h"

#include "platform/engine/App.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"

namespace egress::bots {

// The lambda captures nothing and searches the device it is handed each time it runs, so colliders
// created after this call are still found.
void UseStaticBoxNavGeometry(App& app) {
  app.Service<nav::NavigationWorld>().SetGatherer([](App& device, nav::NavGeometryBuilder& out) {
    for (physics::BoxCollider* box : device.FindObjectsOfType<physics::BoxCollider>()) {
      if (!box->gameObject().isStatic() || !box->enabled() || box->isTrigger()) continue;
      out.AddBox(box->transform(), box->center(), box->size());
    }
  });
}

}  // namespace egress::bots
