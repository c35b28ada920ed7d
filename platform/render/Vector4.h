#pragma once

namespace egress {

// Four numbers handed to a shader as one value (a texture's scale and offset, a wind
// direction with its strength).
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vector4&) const = default;
};

}  // namespace egress
