#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace egress {

// The newest version of each data format this build reads. A file names its version in a
// top-level "format" key; one without it is of version 1, the format before versions were
// named. Raise a number when a change would make an older build misread the file.
inline constexpr int SceneFormatVersion = 1;      // scene and template files
inline constexpr int BuildListFormatVersion = 1;  // levels/build_list.json
inline constexpr int MaterialFormatVersion = 1;   // levels/materials.json

// Checks the "format" key of a file's top-level object against the newest version this
// build reads. Returns what is wrong ("format 3 is newer than this build reads (up to 1)"),
// or an empty string when the file may be read.
std::string CheckFormatVersion(const nlohmann::json& document, int newest);

}  // namespace egress
