#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace egress::input {

// Named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y") that on-screen controls
// write and the game reads. An axis exists once it is registered; whoever writes it
// registers it first. Values are kept as written until written again.
class VirtualAxes {
 public:
  bool Exists(std::string_view name) const { return axes_.find(name) != axes_.end(); }
  // False when the axis exists already (its value is kept).
  bool Register(std::string name);
  void Unregister(std::string_view name);
  // False for an axis that does not exist.
  bool Set(std::string_view name, float value);
  std::optional<float> Get(std::string_view name) const;

 private:
  std::map<std::string, float, std::less<>> axes_;
};

}  // namespace egress::input
