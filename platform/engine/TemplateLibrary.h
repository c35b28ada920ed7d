#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/Quaternion.h"

namespace egress {

class App;
class GameObject;
class LoadContext;
class Transform;
struct SceneAsset;

// The templates of one device, read from levels/templates/NAME.json on first use and kept.
class TemplateLibrary {
 public:
  explicit TemplateLibrary(App& app) : app_(app) {}

  // The template, read if needed; problems go to the context.
  std::shared_ptr<const SceneAsset> Get(std::string_view name, LoadContext& context);
  bool Exists(std::string_view name);
  // A template given as text (tests, generated content); replaces one of the same name.
  bool Add(std::string_view name, std::string_view jsonText, std::string* error = nullptr);
  // A woken, enabled copy; null and a log line when the template is missing or broken.
  GameObject* Instantiate(std::string_view name, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);

 private:
  App& app_;
  std::map<std::string, std::shared_ptr<const SceneAsset>, std::less<>> cache_;
};

}  // namespace egress
