/*
 * Creates game objects from a parsed scene or template in two phases. Build walks the JSON
 * recursively, creating objects and components that stay inert, then resolves the object
 * references that were put off in the shared LoadContext. Most problems are recorded there while
 * the walk goes on, so one pass can report many, and Build compares the problem count before and
 * after to tell its result. The caller then finishes with Activate, which wakes what was built, or
 * Discard, which destroys it.
 */
#include "platform/engine/SceneBuilder.h"

#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/ComponentLifecycle.h"
#include "platform/engine/Layers.h"
#include "platform/engine/TemplateLibrary.h"

namespace egress {

namespace {
// Templates inside templates nest; deeper than this is a template that contains itself.
constexpr int MaxDepth = 64;

// Keeps the context's idea of "where we are" for the duration of one nested build.
struct Where {
  LoadContext& c;
  std::string file, object, component, field;
  explicit Where(LoadContext& context)
      : c(context), file(c.file), object(c.object), component(c.component), field(c.field) {}
  // Puts the outer location back, so a problem found after a nested template is reported against
  // the file and object that used it.
  ~Where() {
    c.file = file;
    c.object = object;
    c.component = component;
    c.field = field;
  }
};
}  // namespace

bool SceneBuilder::Build(const SceneAsset& asset, int sceneHandle, Transform* parent,
                         Vector3 position, Quaternion rotation) {
  // Problems already in the context from earlier work do not fail this build; what counts is
  // whether the number grows.
  size_t problemsBefore = context_.Problems().size();
  context_.file = asset.file;
  GameObject* parentObject = parent ? &parent->gameObject() : nullptr;
  if (asset.isTemplate) {
    GameObject* root = BuildObject(asset.objects, parentObject, sceneHandle, 0, true);
    // Comes after the object's own keys were applied, so the caller's position and rotation
    // replace those written in the template.
    if (root) root->transform().SetPositionAndRotation(position, rotation);
  } else {
    for (const auto& j : asset.objects)
      BuildObject(j, parentObject, sceneHandle, 0, false);
  }
  // Has to wait for the whole walk, because a field may name an object that comes later in the
  // file.
  ResolveReferences();
  return context_.Problems().size() == problemsBefore;
}

// Builds one object and then, depth first, its children. The depth counts child levels and
// template nesting alike: BuildChildren and BuildInstance both pass depth + 1, so a template that
// contains itself is stopped when depth reaches 65. A null result means a problem was recorded and
// this object was skipped; its siblings are still built.
GameObject* SceneBuilder::BuildObject(const Json& j, GameObject* parent, int sceneHandle, int depth,
                                      bool templateRoot) {
  if (!j.is_object()) {
    context_.Problem("an object must be a JSON object, got " + std::string(j.type_name()));
    return nullptr;
  }
  if (depth > MaxDepth) {
    context_.Problem("objects nest deeper than " + std::to_string(MaxDepth) +
                     " (a template that contains itself?)");
    return nullptr;
  }
  if (j.contains("template")) return BuildInstance(j, parent, sceneHandle, depth);
  auto name = j.find("name");
  if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
    context_.object = parent ? parent->Path() + "/?" : "?";
    context_.component.clear();
    context_.field.clear();
    context_.Problem("every object needs a non-empty \"name\"");
    return nullptr;
  }
  auto object = std::make_shared<GameObject>(app_, name->get<std::string>());
  GameObject* raw = object.get();
  raw->building_ = true;
  raw->scene_ = sceneHandle;
  app_.Adopt(std::move(object));
  if (parent) raw->SetParentInternal(parent);
  // Deeper objects hang below a root, so they are left out. The root of a template instance is
  // built at depth + 1 and skipped here; BuildInstance adds it when the instance itself is at
  // depth 0.
  if (depth == 0) roots_.push_back(raw);
  // Added before the children are built, which gives the parents-first order that Activate
  // follows.
  built_.push_back(raw);
  // Paths in a template's fields start at the template's root.
  GameObject* savedBase = context_.base_;
  // A nested template sets its own base and the saved one is restored on the way out, so later
  // fields of the outer template again count from the outer root. Ordinary children keep the base
  // they inherit.
  if (templateRoot) context_.base_ = raw;
  ApplyObjectKeys(*raw, j, false);
  if (auto c = j.find("components"); c != j.end()) BuildComponents(*raw, *c);
  if (auto c = j.find("children"); c != j.end()) BuildChildren(*raw, *c, sceneHandle, depth);
  context_.base_ = savedBase;
  return raw;
}

GameObject* SceneBuilder::BuildInstance(const Json& j, GameObject* parent, int sceneHandle,
                                        int depth) {
  context_.object = parent ? parent->Path() : "";
  context_.component.clear();
  context_.field.clear();
  const Json& nameValue = j["template"];
  if (!nameValue.is_string()) {
    context_.Problem("\"template\" must name a template");
    return nullptr;
  }
  std::string name = nameValue.get<std::string>();
  std::shared_ptr<const SceneAsset> asset;
  GameObject* root = nullptr;
  {
    // The block ends before the checks below, so their messages carry the location of the instance
    // and not of the template's file.
    Where where(context_);
    asset = app_.templates().Get(name, context_);
    if (asset) root = BuildObject(asset->objects, parent, sceneHandle, depth + 1, true);
  }
  if (!asset) {
    context_.Problem("template '" + name + "' is missing or broken");
    return nullptr;
  }
  if (!root) return nullptr;
  if (depth == 0) roots_.push_back(root);
  // BuildObject has already applied the template's own keys, so these come second and override
  // them; a key left out keeps the template's value.
  ApplyObjectKeys(*root, j, true);
  // The base has been restored by now, so paths in components added here start at the enclosing
  // template's root or the top of the scene, not at this instance's root.
  if (auto c = j.find("components"); c != j.end()) BuildComponents(*root, *c);
  if (auto c = j.find("children"); c != j.end()) BuildChildren(*root, *c, sceneHandle, depth);
  return root;
}

void SceneBuilder::ApplyObjectKeys(GameObject& object, const Json& j, bool isInstance) {
  context_.component.clear();
  for (const auto& [key, value] : j.items()) {
    // Worked out again for each key, because a "name" key changes the path that later messages
    // should show.
    context_.object = object.Path();
    context_.field.clear();
    if (key == "components" || key == "children") continue;
    if (key == "template" && isInstance) continue;
    if (key == "name") {
      std::string name;
      if (fields::Decode(value, name, context_)) object.set_name(name);
    } else if (key == "tag") {
      std::string tag;
      if (fields::Decode(value, tag, context_)) object.set_tag(tag);
    } else if (key == "layer") {
      if (value.is_string()) {
        if (auto layer = layers::FromName(value.get<std::string>()))
          object.set_layer(*layer);
        else
          context_.Problem("unknown layer \"" + value.get<std::string>() + "\"");
      } else if (value.is_number_integer() && value.get<int64_t>() >= 0 &&
                 value.get<int64_t>() < layers::Count) {
        // The range test read the value as 64 bits, so 4294967296 was refused there instead of
        // being narrowed to layer 0 here.
        object.set_layer(value.get<int>());
      } else {
        context_.Problem("\"layer\" must be a layer name or a number 0..31");
      }
    } else if (key == "active") {
      bool active = true;
      if (fields::Decode(value, active, context_)) object.SetActive(active);
    } else if (key == "static") {
      bool isStatic = false;
      if (fields::Decode(value, isStatic, context_)) object.set_isStatic(isStatic);
    } else if (key == "position") {
      Vector3 p;
      if (fields::Decode(value, p, context_)) object.transform().set_localPosition(p);
    } else if (key == "rotation") {
      Quaternion q;
      if (fields::Decode(value, q, context_)) object.transform().set_localRotation(q);
    } else if (key == "scale") {
      Vector3 s;
      if (fields::Decode(value, s, context_)) object.transform().set_localScale(s);
    } else {
      context_.Problem("unknown key \"" + key + "\"");
    }
  }
}

void SceneBuilder::BuildComponents(GameObject& object, const Json& list) {
  context_.object = object.Path();
  context_.component.clear();
  context_.field.clear();
  if (!list.is_array()) {
    context_.Problem("\"components\" must be an array");
    return;
  }
  for (const auto& entry : list) {
    context_.component.clear();
    context_.field.clear();
    auto typeName = entry.is_object() ? entry.find("type") : entry.end();
    if (!entry.is_object() || typeName == entry.end() || !typeName->is_string()) {
      context_.Problem("every component needs a \"type\"");
      continue;
    }
    context_.component = typeName->get<std::string>();
    const ComponentType* type = ComponentRegistry::Global().Find(context_.component);
    if (type == nullptr) {
      context_.Problem("unknown component type");
      continue;
    }
    std::shared_ptr<Component> component = ComponentRegistry::Global().Create(*type);
    Component& ref = *component;
    object.Attach(std::move(component));  // inert while the object is being built
    for (const auto& [key, value] : entry.items()) {
      if (key == "type") continue;
      context_.field = key;
      if (key == "enabled") {
        bool enabled = true;
        if (fields::Decode(value, enabled, context_)) ref.set_enabled(enabled);
        continue;
      }
      const FieldInfo* field = type->FindField(key);
      if (field == nullptr) {
        context_.Problem("unknown field");
        continue;
      }
      field->load(ref, value, context_);
    }
  }
  context_.component.clear();
  context_.field.clear();
}

void SceneBuilder::BuildChildren(GameObject& object, const Json& list, int sceneHandle, int depth) {
  if (!list.is_array()) {
    context_.object = object.Path();
    context_.Problem("\"children\" must be an array");
    return;
  }
  for (const auto& child : list)
    BuildObject(child, &object, sceneHandle, depth + 1, false);
}

// With a base, the path counts from that object, and "" or "." is the object itself. Without one,
// the part before the first slash must equal a root's name: "House/Door" looks for "Door" below a
// root called "House".
GameObject* SceneBuilder::Lookup(const std::string& path, GameObject* base) const {
  if (base) {
    if (path.empty() || path == ".") return base;
    Transform* t = base->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  std::string_view p = path;
  size_t slash = p.find('/');
  std::string_view top = p.substr(0, slash);
  for (GameObject* root : roots_) {
    if (root->name() != top) continue;
    if (slash == std::string_view::npos) return root;
    // A miss goes on to the next root, since two roots may share a name and just the second have
    // the child.
    if (Transform* t = root->transform().Find(p.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

void SceneBuilder::ResolveReferences() {
  // Taken out of the context first, because the resolve calls below receive that context and must
  // not disturb the list being walked.
  auto deferred = std::move(context_.deferred_);
  context_.deferred_.clear();
  for (auto& d : deferred) {
    // Returns to the place where the reference was read, so a missing target is reported against
    // the field that named it.
    context_.file = d.file;
    context_.object = d.object;
    context_.component = d.component;
    context_.field = d.field;
    GameObject* target = Lookup(d.path, d.base);
    if (target == nullptr) {
      context_.Problem("refers to '" + d.path + "', which does not exist");
      continue;
    }
    d.resolve(target, context_);
  }
}

void SceneBuilder::Activate() {
  // Every flag is cleared before the first wake, so code that runs on waking and reaches another
  // object of the same file does not find it still under construction.
  for (GameObject* o : built_)
    o->building_ = false;
  for (GameObject* o : built_) {
    // Waking an earlier component may have removed this object.
    if (o->removed_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      // The copy keeps the component alive during its own wake call, and the index with a freshly
      // read size copes with components being added meanwhile.
      std::shared_ptr<Component> c = o->components_[i];
      ComponentLifecycle::Wake(*c);
    }
  }
  for (GameObject* o : built_) {
    if (o->removed_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      std::shared_ptr<Component> c = o->components_[i];
      ComponentLifecycle::Refresh(*c);
    }
  }
}

// Destroying the roots is enough, as each deeper object was parented below one. Clearing both
// lists makes a later Activate or Discard do nothing.
void SceneBuilder::Discard() {
  for (GameObject* root : roots_)
    app_.DestroyImmediate(root);
  roots_.clear();
  built_.clear();
}

}  // namespace egress
