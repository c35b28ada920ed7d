/*
 * Resolves what a renderer draws with and where its box lies in the world. The material is looked
 * up from the file's field on first use and cached; material() swaps that cache for a private
 * copy, and own_ records which kind is held.
 */
#include "platform/render/Renderer.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  // After a null shared material is set, the next read lands here and looks the field up anew.
  if (!material_) {
    material_ = materialField.Get(app());
    // No material given: a plain one, so that drawing and reading never meet null.
    if (!material_) material_ = std::make_shared<Material>(gameObject().name() + " (Default)");
  }
  return material_;
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  own_ = false;
}

void Renderer::set_sharedMaterial(const MaterialRef& material) {
  set_sharedMaterial(material.Get(app()));
}

Material& Renderer::material() {
  if (!own_) {
    auto copy = std::make_shared<Material>(*sharedMaterial());
    copy->name += " (Instance)";
    material_ = std::move(copy);
    own_ = true;
  }
  return *material_;
}

void Renderer::set_material(const Material& material) {
  material_ = std::make_shared<Material>(material);
  own_ = true;
}

Bounds Renderer::bounds() const {
  const Transform& t = transform();
  Vector3 half = size * 0.5f;
  Bounds box(t.TransformPoint(center), {});
  // The bits of `corner` pick the signs: 5 (binary 101) is +x, -y, +z. All eight are needed, since
  // rotation can make any corner the outermost.
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 local = center + Vector3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                     corner & 4 ? half.z : -half.z);
    box.Encapsulate(t.TransformPoint(local));
  }
  return box;
}

EGRESS_REGISTER_COMPONENT(Renderer) {
  fields.Field("mesh", &Renderer::mesh)
      .Field("center", &Renderer::center)
      .Field("size", &Renderer::size)
      .Field("castShadows", &Renderer::castShadows)
      .Field("receiveShadows", &Renderer::receiveShadows)
      .Field("material", &Renderer::materialField);
}

}  // namespace egress
