/*
 * Keeps the axes in a map whose transparent comparison lets a string_view be looked up without
 * building a string. Set and Add refuse an unknown name instead of creating it, so an axis comes
 * into being only through Register.
 */
#include "platform/input/VirtualAxes.h"

namespace egress::input {

bool VirtualAxes::Register(std::string name, Kind kind) {
  // emplace leaves an existing entry as it is, and second tells whether one was inserted.
  return axes_.emplace(std::move(name), Axis{0.0f, kind}).second;
}

void VirtualAxes::Unregister(std::string_view name) {
  if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

bool VirtualAxes::Set(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) return false;
  it->second.value = value;
  return true;
}

bool VirtualAxes::Add(std::string_view name, float delta) {
  auto it = axes_.find(name);
  if (it == axes_.end()) return false;
  it->second.value += delta;
  return true;
}

std::optional<float> VirtualAxes::Get(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) return std::nullopt;
  return it->second.value;
}

void VirtualAxes::BeginFrame() {
  for (auto& [name, axis] : axes_)
    if (axis.kind == Kind::Delta) axis.value = 0;
}

}  // namespace egress::input
