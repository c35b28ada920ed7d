#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"

namespace egress {

// Something drawn: a shape on the object and the material it is drawn with. Disabling
// the component hides it.
//   {"type": "Renderer", "mesh": "Box", "center": [0, 0.5, 0], "size": [1, 1, 1],
//    "material": "GreenMat", "castShadows": true}
// "material" names a shared material or defines one in place (see MaterialRef).
//
// Shared versus own material: sharedMaterial() is what the renderer draws with, possibly
// used by others too; material() gives the renderer a copy of its own the first time it
// is called (so that changing it changes this renderer alone) and the same copy after.
class Renderer : public Component {
 public:
  std::string mesh = "Box";  // "Box", or the name of a mesh file
  Vector3 center;            // of the box, in the object's space
  Vector3 size = Vector3::One();
  bool castShadows = true;
  bool receiveShadows = true;

  std::shared_ptr<Material> sharedMaterial() const;
  void set_sharedMaterial(std::shared_ptr<Material> material);
  void set_sharedMaterial(const MaterialRef& material);
  Material& material();
  // Draws with a copy of `material` of its own.
  void set_material(const Material& material);
  bool hasOwnMaterial() const { return own_; }

  // The box in the world, as an axis-aligned box around its eight corners.
  Bounds bounds() const;

  // Read from the file.
  MaterialRef materialField;

 private:
  mutable std::shared_ptr<Material> material_;
  bool own_ = false;
};

}  // namespace egress
