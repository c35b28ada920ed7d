/*
 * Keeps a character's bounded values and moves them over time. A setter or the per-frame Update
 * changes a value, and Changed then raises the notification on the manager's object. Attributes
 * are held by pointer, so each keeps its address while the list grows. SetValue notes the time
 * when it lowers a value, and AutoUpdate reads that time to hold back its own change until the
 * delay has passed.
 */
#include "platform/character/AttributeManager.h"

#include <cmath>

#include "platform/character/CharacterEvents.h"
#include "platform/character/ObjectFields.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Mathf.h"

namespace egress::character {

Attribute::Attribute(AttributeManager& owner, std::string name, float value, float minValue,
                     float maxValue)
    : owner_(owner),
      name_(std::move(name)),
      value_(mathf::Clamp(value, minValue, maxValue)),
      minValue_(minValue),
      maxValue_(maxValue) {}

void Attribute::SetValue(float value) {
  if (std::isnan(value)) return;
  value = mathf::Clamp(value, minValue_, maxValue_);
  // Compared after clamping, so a call that cannot lower the value does not restart the delay: at
  // 0 with a minimum of 0, SetValue(-5) becomes 0 and leaves lastDecrease_ alone.
  if (value < value_) lastDecrease_ = owner_.app().Time().time;
  Store(value);
}

void Attribute::Store(float value) {
  if (value == value_) return;
  value_ = value;
  owner_.Changed(*this);
}

void Attribute::SetMaxValue(float maxValue) {
  if (std::isnan(maxValue) || maxValue < minValue_) return;
  maxValue_ = maxValue;
  if (value_ > maxValue_) value_ = maxValue_;
  // Raised even when the value stays put, because the notification covers the bounds too.
  owner_.Changed(*this);
}

void Attribute::SetMinValue(float minValue) {
  if (std::isnan(minValue) || minValue > maxValue_) return;
  minValue_ = minValue;
  if (value_ < minValue_) value_ = minValue_;
  owner_.Changed(*this);
}

void Attribute::AutoUpdate(double now, float deltaTime) {
  // lastDecrease_ starts far in the past, so an attribute that was never lowered does not wait at
  // the start.
  if (autoUpdateAmount == 0 || now - lastDecrease_ < autoUpdateDelay) return;
  if (autoUpdateAmount > 0 ? IsAtMaximum() : IsAtMinimum()) return;
  // A drain of its own does not hold back the next step of the drain.
  Store(mathf::Clamp(value_ + autoUpdateAmount * deltaTime, minValue_, maxValue_));
}

Attribute* AttributeManager::GetAttribute(std::string_view name) const {
  for (const auto& attribute : attributes_)
    if (attribute->name() == name) return attribute.get();
  return nullptr;
}

Attribute& AttributeManager::AddAttribute(std::string name, float value, float minValue,
                                          float maxValue) {
  // Clamp needs ordered bounds: a minimum of 10 with a maximum of 5 becomes 10 to 10.
  if (maxValue < minValue) maxValue = minValue;
  Attribute* attribute = GetAttribute(name);
  if (attribute == nullptr) {
    attributes_.push_back(
        std::make_unique<Attribute>(*this, std::move(name), value, minValue, maxValue));
    return *attributes_.back();
  }
  // An existing attribute is rewritten in place, so pointers to it stay valid and its auto-update
  // settings are kept.
  attribute->minValue_ = minValue;
  attribute->maxValue_ = maxValue;
  attribute->value_ = mathf::Clamp(value, minValue, maxValue);
  Changed(*attribute);
  return *attribute;
}

void AttributeManager::Update() {
  const FrameTime& time = app().Time();
  for (const auto& attribute : attributes_)
    attribute->AutoUpdate(time.time, static_cast<float>(time.deltaTime));
}

void AttributeManager::Changed(const Attribute& attribute) {
  CharacterEvents::Raise(gameObject(), events::OnAttributeChanged, attribute);
}

// Reads the "attributes" list of a scene file.
struct AttributeFields {
  static bool Load(AttributeManager& manager, const Json& list, LoadContext& context) {
    manager.attributes_.clear();
    return ReadObjectList(list, context, [&](ObjectFields& element) {
      std::string name;
      float value = 100, minValue = 0, maxValue = 100, autoAmount = 0, autoDelay = 0;
      element.Read("name", name, true)
          .Read("value", value)
          .Read("minValue", minValue)
          .Read("maxValue", maxValue)
          .Read("autoUpdateAmount", autoAmount)
          .Read("autoUpdateDelay", autoDelay, 0, 1e6);
      // Both checks come before AddAttribute, which would quietly raise the maximum or overwrite
      // the earlier attribute of the same name.
      if (maxValue < minValue) element.Problem("maxValue is below minValue");
      if (manager.GetAttribute(name)) element.Problem("a second attribute named '" + name + "'");
      if (!element.Ok()) return;
      Attribute& attribute = manager.AddAttribute(name, value, minValue, maxValue);
      attribute.autoUpdateAmount = autoAmount;
      attribute.autoUpdateDelay = autoDelay;
    });
  }
};

EGRESS_REGISTER_COMPONENT(AttributeManager) {
  fields.Custom("attributes", &AttributeFields::Load);
}

}  // namespace egress::character
