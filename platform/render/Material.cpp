/*
 * Stores a material's named values in one map per kind and builds materials from JSON. The setters
 * write through Store, which also raises the revision, while most getters read through Lookup,
 * which never inserts. FromJson sends each key to a decoder and then to the public setters, so
 * loading follows the same path as changes at run time. MaterialRef sits on top: Decode keeps a
 * name or builds a private material, and Get resolves the name on first use.
 */
#include "platform/render/Material.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/render/MaterialLibrary.h"

namespace egress {

namespace {
template <class Map, class Value>
Value Lookup(const Map& map, std::string_view key, Value fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// Raises the revision even when the new value equals the old one, so a repeated set still looks
// like a change to whoever compares revisions.
template <class Map, class Value>
void Store(Map& map, std::string_view key, Value value, uint64_t& revision) {
  map.insert_or_assign(std::string(key), std::move(value));
  ++revision;
}

// Accepts exactly N numbers. A failure can leave the first elements of the array written, which is
// why the vector readers decode into a local array and assign their result only on success.
template <size_t N>
bool DecodeNumbers(const Json& j, std::array<float, N>& out, LoadContext& c) {
  if (!j.is_array() || j.size() != N) {
    c.Problem("expected " + std::to_string(N) + " numbers");
    return false;
  }
  for (size_t i = 0; i < N; ++i)
    if (!fields::Decode(j[i], out[i], c)) return false;
  return true;
}

// These overloads let ReadTable pick a decoder from its value type alone; a new kind of property
// needs one here.
bool Read(const Json& j, float& out, LoadContext& c) {
  return fields::Decode(j, out, c);
}
bool Read(const Json& j, Color& out, LoadContext& c) {
  return fields::Decode(j, out, c);
}
bool Read(const Json& j, std::string& out, LoadContext& c) {
  return fields::Decode(j, out, c);
}
bool Read(const Json& j, Vector4& out, LoadContext& c) {
  std::array<float, 4> n{};
  if (!DecodeNumbers(j, n, c)) return false;
  out = {n[0], n[1], n[2], n[3]};
  return true;
}
bool Read(const Json& j, Vector2& out, LoadContext& c) {
  std::array<float, 2> n{};
  if (!DecodeNumbers(j, n, c)) return false;
  out = {n[0], n[1]};
  return true;
}

// Reads {"property": value, ...} into the material with one of its setters.
template <class T>
bool ReadTable(const Json& j, const std::string& key, LoadContext& c, Material& m,
               void (Material::*set)(std::string_view, T)) {
  if (!j.is_object()) {
    c.Problem("\"" + key + "\" must be an object of named values");
    return false;
  }
  for (const auto& [property, value] : j.items()) {
    T v{};
    if (!Read(value, v, c)) {
      // Added after the decoder's own problem, to say where it happened. Entries before the bad
      // one are already set in the material, which FromJson then discards.
      c.Problem("in \"" + key + "\": property '" + property + "' is wrong");
      return false;
    }
    (m.*set)(property, std::move(v));
  }
  return true;
}
}  // namespace

float Material::GetFloat(std::string_view property, float fallback) const {
  return Lookup(floats_, property, fallback);
}
void Material::SetFloat(std::string_view property, float value) {
  Store(floats_, property, value, revision_);
}
// Truncation is towards zero: 2.9 gives 2 and -2.9 gives -2. Lookup is not used because it would
// pass the int fallback through float, turning 16777217 into 16777216.
int Material::GetInt(std::string_view property, int fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : static_cast<int>(it->second);
}
Color Material::GetColor(std::string_view property, Color fallback) const {
  return Lookup(colors_, property, fallback);
}
void Material::SetColor(std::string_view property, Color value) {
  Store(colors_, property, value, revision_);
}
Vector4 Material::GetVector(std::string_view property, Vector4 fallback) const {
  return Lookup(vectors_, property, fallback);
}
void Material::SetVector(std::string_view property, Vector4 value) {
  Store(vectors_, property, value, revision_);
}
std::string Material::GetTexture(std::string_view property) const {
  return Lookup(textures_, property, std::string());
}
void Material::SetTexture(std::string_view property, std::string file) {
  Store(textures_, property, std::move(file), revision_);
}
Vector2 Material::GetTextureOffset(std::string_view property) const {
  return Lookup(offsets_, property, Vector2());
}
void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
  Store(offsets_, property, offset, revision_);
}

// The maps are independent, so one name can live in several at once, such as a texture and its
// offset; a hit in any of them counts.
bool Material::HasProperty(std::string_view p) const {
  return floats_.count(p) || colors_.count(p) || vectors_.count(p) || textures_.count(p) ||
         offsets_.count(p);
}

// All or nothing: the first bad key ends the reading and no partly filled material gets out.
std::optional<Material> Material::FromJson(const Json& j, std::string name, LoadContext& c) {
  if (!j.is_object()) {
    c.Problem("a material must be a name or an object");
    return std::nullopt;
  }
  Material m(std::move(name));
  for (const auto& [key, value] : j.items()) {
    bool ok = true;
    if (key == "shader") {
      ok = fields::Decode(value, m.shader, c);
    } else if (key == "color" || key == "emissionColor") {
      Color color;
      ok = fields::Decode(value, color, c);
      // This writes the same entry as "_Color" or "_EmissionColor" inside "colors"; when a file
      // has both, the one visited later wins. A failed decode still sets a colour here, but the
      // check below drops the material.
      m.SetColor(key == "color" ? ColorProperty : EmissionProperty, color);
    } else if (key == "floats") {
      ok = ReadTable<float>(value, key, c, m, &Material::SetFloat);
    } else if (key == "colors") {
      ok = ReadTable<Color>(value, key, c, m, &Material::SetColor);
    } else if (key == "vectors") {
      ok = ReadTable<Vector4>(value, key, c, m, &Material::SetVector);
    } else if (key == "textures") {
      ok = ReadTable<std::string>(value, key, c, m, &Material::SetTexture);
    } else if (key == "textureOffsets") {
      ok = ReadTable<Vector2>(value, key, c, m, &Material::SetTextureOffset);
    } else {
      c.Problem("unknown material key '" + key + "'");
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return m;
}

// The result is cached, so a reference that has resolved its name keeps that instance even if the
// library later replaces it. An empty reference gives null.
std::shared_ptr<Material> MaterialRef::Get(App& app) const {
  if (!material_ && !name_.empty()) material_ = app.Service<MaterialLibrary>().Get(name_);
  return material_;
}

bool Decode(const Json& j, MaterialRef& out, LoadContext& context) {
  // The name is not checked here; the lookup waits for Get, so loading a scene does not need the
  // material to be known yet.
  if (j.is_string()) {
    out = MaterialRef(j.get<std::string>());
    return true;
  }
  // A material written in place is named after its object and field, as in "Door (material)". On
  // failure the output keeps its former value.
  auto m = Material::FromJson(j, context.object + " (" + context.field + ")", context);
  if (!m) return false;
  out = MaterialRef(std::make_shared<Material>(std::move(*m)));
  return true;
}

}  // namespace egress
