/*
 * Registers the listener as a component with no fields.
 */
#include "platform/audio/AudioListener.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress {

EGRESS_REGISTER_COMPONENT(AudioListener) {}

}  // namespace egress
