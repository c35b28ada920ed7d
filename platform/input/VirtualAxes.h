#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace egress::input {

// Named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y") that on-screen controls
// write and the game reads. An axis exists once it is registered; whoever writes it
// registers it first. A held axis keeps its value until written again (a stick). A delta
// axis reads what moved during the frame (a look drag, a mouse): it starts each frame at 0
// and sums what is added to it.
class VirtualAxes {
 public:
  enum class Kind { Held, Delta };

  bool Exists(std::string_view name) const { return axes_.find(name) != axes_.end(); }
  // False when the axis exists already (its value and kind are kept).
  bool Register(std::string name, Kind kind = Kind::Held);
  void Unregister(std::string_view name);
  // False for an axis that does not exist.
  bool Set(std::string_view name, float value);
  bool Add(std::string_view name, float delta);
  std::optional<float> Get(std::string_view name) const;
  // A new frame: every delta axis back to 0.
  void BeginFrame();

 private:
  struct Axis {
    float value = 0;
    Kind kind = Kind::Held;
  };
  std::map<std::string, Axis, std::less<>> axes_;
};

}  // namespace egress::input
