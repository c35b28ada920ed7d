#include "apps/egress-levelcheck/Checks.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/App.h"
#include "platform/engine/TemplateLibrary.h"
#include "world/ClickableSwitch.h"
#include "world/JunkSpawner.h"

namespace egress::levelcheck {

// A switch that clicks a clip the sound table lacks is silent, and a junk spawner whose
// template is gone makes nothing: neither fails to load, so both are looked up here.
void CheckMachines(CheckState& state) {
  AudioLibrary& sounds = state.app.Service<AudioSystem>().library();
  for (world::ClickableSwitch* machine :
       state.app.FindObjectsOfType<world::ClickableSwitch>(true)) {
    const std::string& clip = machine->clickSound;
    if (!clip.empty() && sounds.FindClip(clip) == nullptr)
      state.Problem(machine->gameObject().Path(),
                    "clickSound '" + clip + "' is not a clip of the sound table (audio.json)");
  }
  TemplateLibrary& templates = state.app.templates();
  for (world::JunkSpawner* spawner : state.app.FindObjectsOfType<world::JunkSpawner>(true)) {
    const std::string& name = spawner->spawnObj;
    if (name.empty())
      state.Problem(spawner->gameObject().Path(), "spawnObj names no template");
    else if (!templates.Exists(name))
      state.Problem(spawner->gameObject().Path(),
                    "spawnObj '" + name + "' is not a template (templates/" + name + ".json)");
  }
}

}  // namespace egress::levelcheck
