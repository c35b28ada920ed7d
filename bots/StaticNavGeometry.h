#pragma once

namespace egress {
class App;
}

namespace egress::bots {

// Gives the device's navigation the walkable geometry of a level: every enabled solid
// box collider on an active object marked static (moving things such as doors and the
// walls that hide exits are not static and leave their way open). Colliders do not
// offer themselves to the nav mesh yet; until they do, a device that walks a level
// installs this before the level loads.
void UseStaticBoxNavGeometry(App& app);

}  // namespace egress::bots
