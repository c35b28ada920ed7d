#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace egress {

class LoadContext;

// A scene or template file, read and checked for its outer shape. Scene files hold
//   {"scene": "Level0", "settings": {...}, "objects": [object, ...]}
// and template files
//   {"template": "GrannyPlayer", "object": object}
// where an object is
//   {"name": "Door", "tag": "Untagged", "layer": "Default", "active": true, "static": false,
//    "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//    "components": [{"type": "DoorHandler", "enabled": true, "field": value, ...}, ...],
//    "children": [object, ...]}
// or a copy of a template, {"template": "HUD", ...} with the same keys overriding the
// template's name, tag, layer, flags and transform, and adding components and children.
// Fields that refer to objects hold a path: "Top/Child" from the top of the scene, or, in
// a template, from the template's root ("" is the root itself).
struct SceneAsset {
  std::string file;  // as given, for messages
  std::string name;
  bool isTemplate = false;
  nlohmann::json objects;   // scene: array of objects; template: the root object
  nlohmann::json settings;  // scene-wide settings of services (navigation, lighting)

  // Reads and checks the file; problems go to the context and nothing is returned. The
  // last few files read stay parsed for the whole process: a file read again with the same
  // bytes (the same level on each of a simulation's devices) gets the same document.
  static std::shared_ptr<const SceneAsset> Read(const std::filesystem::path& file,
                                                LoadContext& context);
  static std::shared_ptr<SceneAsset> Parse(std::string_view text, std::string fileName,
                                           LoadContext& context);
};

}  // namespace egress
