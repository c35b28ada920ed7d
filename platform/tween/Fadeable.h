#pragma once

namespace egress {

// A graphic whose transparency a tween can fade: UI images and texts implement it next
// to Component, so that a fade ends quietly when its graphic is destroyed.
class Fadeable {
 public:
  virtual float alpha() const = 0;  // 0 transparent .. 1 opaque
  virtual void set_alpha(float alpha) = 0;

 protected:
  ~Fadeable() = default;
};

}  // namespace egress
