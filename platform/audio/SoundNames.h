#pragma once

#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"

namespace egress {

// Fields that name an entry of levels/audio.json declare which table they name, so that
// the level checker can hold every name a scene uses against the table:
//   fields.Field("pickUpSound", &InteractionHandler::pickUpSound, SoundGroupName)
inline constexpr NameKind SoundGroupName{"sound group"};
inline constexpr NameKind ClipName{"clip"};

class AudioLibrary;

// A line for each sound group or clip a file names that the library does not hold
// ("levels/Level0.json: object 'Door_1': component 'DoorHandler': field 'doorOpen': no
// clip 'DoorOpne' in levels/audio.json"). Names of other tables are not looked at.
std::vector<std::string> CheckSoundNames(const AudioLibrary& library,
                                         const std::vector<NamedEntry>& names,
                                         const std::string& tableName);

}  // namespace egress
