#pragma once

// Inside the navigation module only.

#include "platform/nav/NavSettings.h"

namespace egress {
class App;
struct Scene;
}  // namespace egress

namespace egress::nav::detail {

// The "navigation" settings of a loaded scene's file; problems with them are logged,
// naming the scene and the key, and those keys keep their defaults.
NavSettings SceneNavSettings(App& app, const Scene& scene);

}  // namespace egress::nav::detail
