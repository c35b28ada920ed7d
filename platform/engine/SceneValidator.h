#pragma once

#include <filesystem>
#include <vector>

#include "platform/engine/ComponentRegistry.h"

namespace egress {

class App;

// Checks a scene or template file the way loading it would: its shape, every object,
// component and field, every reference and every template it uses. Nothing of it wakes
// and nothing stays behind on the device. With `names`, it also gives every name of a table
// kept elsewhere (a sound group, a clip) that the file's fields use.
std::vector<LoadProblem> ValidateSceneFile(App& app, const std::filesystem::path& file,
                                           std::vector<NamedEntry>* names = nullptr);

}  // namespace egress
