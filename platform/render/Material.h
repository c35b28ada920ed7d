#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Vector4.h"

namespace egress {

class App;

// How a surface is drawn: a shading model and its named values. Colour and emission
// colour are the properties "_Color" and "_EmissionColor"; any other property is looked
// up by name ("_Noise", "_RowNumber", "_TotalRowNumber"). Every change raises revision(),
// so that a renderer knows when to upload it again.
//
// In files:
//   {"shader": "Lit", "color": "#00FF00", "emissionColor": [0, 4, 0, 1],
//    "floats": {"_TotalRowNumber": 10}, "colors": {"_RimColor": "#FFFFFF"},
//    "vectors": {"_Wind": [1, 0, 0, 0.5]}, "textures": {"_MainTex": "textures/cells.png"},
//    "textureOffsets": {"_Noise": [0.25, 0.5]}}
class Material {
 public:
  static constexpr std::string_view ColorProperty = "_Color";
  static constexpr std::string_view EmissionProperty = "_EmissionColor";

  Material() = default;
  explicit Material(std::string materialName) : name(std::move(materialName)) {}

  std::string name;
  std::string shader = "Lit";

  Color color() const { return GetColor(ColorProperty, Color::White()); }
  void set_color(Color c) { SetColor(ColorProperty, c); }
  Color emissionColor() const { return GetColor(EmissionProperty, Color::Black()); }
  void set_emissionColor(Color c) { SetColor(EmissionProperty, c); }

  float GetFloat(std::string_view property, float fallback = 0) const;
  void SetFloat(std::string_view property, float value);
  int GetInt(std::string_view property, int fallback = 0) const;  // a float, truncated
  void SetInt(std::string_view property, int value) {
    SetFloat(property, static_cast<float>(value));
  }
  Color GetColor(std::string_view property, Color fallback = Color::Black()) const;
  void SetColor(std::string_view property, Color value);
  Vector4 GetVector(std::string_view property, Vector4 fallback = {}) const;
  void SetVector(std::string_view property, Vector4 value);
  std::string GetTexture(std::string_view property) const;  // file, "" when none
  void SetTexture(std::string_view property, std::string file);
  Vector2 GetTextureOffset(std::string_view property) const;
  void SetTextureOffset(std::string_view property, Vector2 offset);
  bool HasProperty(std::string_view property) const;

  uint64_t revision() const { return revision_; }
  // What a renderer uploads.
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, std::string, std::less<>>& textures() const { return textures_; }
  const std::map<std::string, Vector2, std::less<>>& textureOffsets() const { return offsets_; }

  // Reads a material object of a file; problems go to the context.
  static std::optional<Material> FromJson(const Json& j, std::string name, LoadContext& context);

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::map<std::string, Vector2, std::less<>> offsets_;
  uint64_t revision_ = 0;
};

// A material field of a scene file: the name of one of the device's shared materials
// ("GreenMat", see MaterialLibrary), or a material written in place, which then belongs
// to that field alone.
class MaterialRef {
 public:
  MaterialRef() = default;
  explicit MaterialRef(std::string materialName) : name_(std::move(materialName)) {}
  explicit MaterialRef(std::shared_ptr<Material> material) : material_(std::move(material)) {}

  bool empty() const { return name_.empty() && !material_; }
  const std::string& name() const { return name_; }
  // The material; a name is looked up in the device's library the first time.
  std::shared_ptr<Material> Get(App& app) const;

 private:
  std::string name_;
  mutable std::shared_ptr<Material> material_;
};

// Scene files read material fields with this (found by the field loader for MaterialRef
// members): a string names a shared material, an object defines one in place.
bool Decode(const Json& j, MaterialRef& out, LoadContext& context);

}  // namespace egress
