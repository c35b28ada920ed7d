#pragma once

#include "platform/engine/Component.h"

namespace egress {

// The ears of the device, usually on the main camera: the mixer places 3D sounds
// relative to it. Pausing is the device's, see AudioSystem::SetListenerPaused.
class AudioListener : public Component {};

}  // namespace egress
