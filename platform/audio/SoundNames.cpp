/*
 * Looks up each named sound group or clip in the library and returns one line of text for each
 * that is missing, in the order given.
 */
#include "platform/audio/SoundNames.h"

#include "platform/audio/AudioLibrary.h"

namespace egress {

std::vector<std::string> CheckSoundNames(const AudioLibrary& library,
                                         const std::vector<NamedEntry>& names,
                                         const std::string& tableName) {
  std::vector<std::string> out;
  for (const NamedEntry& entry : names) {
    // Starts true so that kinds belonging to other tables pass through without a report.
    bool known = true;
    if (entry.kind == SoundGroupName.text)
      known = library.FindSoundGroup(entry.name) != nullptr;
    else if (entry.kind == ClipName.text)
      known = library.FindClip(entry.name) != nullptr;
    if (known) continue;
    LoadProblem problem = entry.where;
    problem.message = "no " + entry.kind + " '" + entry.name + "' in " + tableName;
    out.push_back(problem.Text());
  }
  return out;
}

}  // namespace egress
