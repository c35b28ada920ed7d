#include "platform/engine/SceneAsset.h"

#include <fstream>
#include <sstream>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FormatVersion.h"

namespace egress {

std::shared_ptr<SceneAsset> SceneAsset::Read(const std::filesystem::path& file,
                                             LoadContext& context) {
  context.file = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    context.Problem("cannot be read (missing or not readable)");
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string(), context);
}

std::shared_ptr<SceneAsset> SceneAsset::Parse(std::string_view text, std::string fileName,
                                              LoadContext& context) {
  context.file = fileName;
  context.object.clear();
  context.component.clear();
  context.field.clear();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    context.Problem("malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what());
    return nullptr;
  } catch (const nlohmann::json::exception& e) {  // a number too large for a double
    context.Problem(std::string("malformed JSON: ") + e.what());
    return nullptr;
  }
  if (!doc.is_object()) {
    context.Problem("expected an object with \"scene\" or \"template\" at the top");
    return nullptr;
  }
  // A newer format may mean anything: nothing of the file is read.
  if (auto problem = CheckFormatVersion(doc, SceneFormatVersion); !problem.empty()) {
    context.Problem(problem);
    return nullptr;
  }
  auto asset = std::make_shared<SceneAsset>();
  asset->file = std::move(fileName);
  bool ok = true;
  for (const auto& [key, value] : doc.items()) {
    if (key == "scene" || key == "template") {
      if (!value.is_string() || value.get<std::string>().empty()) {
        context.Problem("\"" + key + "\" must be a non-empty name");
        ok = false;
        continue;
      }
      asset->name = value.get<std::string>();
      asset->isTemplate = key == "template";
    } else if (key == "objects") {
      if (!value.is_array()) {
        context.Problem("\"objects\" must be an array of objects");
        ok = false;
      }
      asset->objects = value;
    } else if (key == "object") {
      if (!value.is_object()) {
        context.Problem("\"object\" must be an object");
        ok = false;
      }
      asset->objects = value;
    } else if (key == "format") {
      // checked above
    } else if (key == "settings") {
      if (!value.is_object()) {
        context.Problem("\"settings\" must be an object");
        ok = false;
      }
      asset->settings = value;
    } else {
      context.Problem("unknown key \"" + key + "\" at the top");
      ok = false;
    }
  }
  if (asset->name.empty() && ok) {
    context.Problem("names neither a \"scene\" nor a \"template\"");
    ok = false;
  }
  if (ok && asset->isTemplate && !asset->objects.is_object()) {
    context.Problem("a template needs its root in \"object\"");
    ok = false;
  }
  if (ok && !asset->isTemplate && asset->objects.is_null())
    asset->objects = nlohmann::json::array();
  if (ok && !asset->isTemplate && !asset->objects.is_array()) {
    context.Problem("a scene lists its objects in \"objects\"");
    ok = false;
  }
  return ok ? asset : nullptr;
}

}  // namespace egress
