/*
 * Logs a name already taken by an event of another signature; Slot then returns null and nothing
 * is called.
 */
#include "platform/character/CharacterEvents.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress::character {

void CharacterEvents::ReportMismatch(std::string_view name) const {
  log().Error("character events of '" + gameObject().Path() + "': '" + std::string(name) +
              "' is registered with other values");
}

}  // namespace egress::character
