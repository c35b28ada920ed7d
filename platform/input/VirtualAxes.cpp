#include "platform/input/VirtualAxes.h"

namespace egress::input {

bool VirtualAxes::Register(std::string name) {
  return axes_.emplace(std::move(name), 0.0f).second;
}

void VirtualAxes::Unregister(std::string_view name) {
  if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

bool VirtualAxes::Set(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) return false;
  it->second = value;
  return true;
}

std::optional<float> VirtualAxes::Get(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace egress::input
