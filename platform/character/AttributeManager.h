#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace egress::character {

class AttributeManager;

// One named value of a character ("Stamina"), always between its minimum and its maximum.
// It may change by itself: autoUpdateAmount per second (positive refills, negative drains),
// starting autoUpdateDelay seconds after the last time something lowered it.
class Attribute {
 public:
  Attribute(AttributeManager& owner, std::string name, float value, float minValue, float maxValue);

  const std::string& name() const { return name_; }
  float Value() const { return value_; }
  float MinValue() const { return minValue_; }
  float MaxValue() const { return maxValue_; }
  bool IsAtMinimum() const { return value_ <= minValue_; }
  bool IsAtMaximum() const { return value_ >= maxValue_; }

  // Clamped to [minimum, maximum]; a value that is not a number is ignored.
  void SetValue(float value);
  void Add(float amount) { SetValue(value_ + amount); }
  // A new bound; the value is moved inside the bounds. A maximum below the minimum (or a
  // minimum above the maximum) is ignored.
  void SetMaxValue(float maxValue);
  void SetMinValue(float minValue);

  float autoUpdateAmount = 0;  // units per second; 0: the value changes only when set
  float autoUpdateDelay = 0;   // seconds after the last decrease before it starts [>= 0]

 private:
  friend class AttributeManager;
  void Store(float value);
  void AutoUpdate(double now, float deltaTime);

  AttributeManager& owner_;
  std::string name_;
  float value_, minValue_, maxValue_;
  double lastDecrease_ = -1e9;
};

// The named attributes of one character. A scene file lists them:
//   {"type": "AttributeManager", "attributes": [{"name": "Stamina", "value": 100,
//     "minValue": 0, "maxValue": 100, "autoUpdateAmount": 5, "autoUpdateDelay": 1}]}
// Every change raises "OnAttributeChanged" on the object.
class AttributeManager : public Component {
 public:
  // Null when the character has no attribute of that name.
  Attribute* GetAttribute(std::string_view name) const;
  // A new attribute, or the existing one of that name with the value and bounds given.
  Attribute& AddAttribute(std::string name, float value, float minValue = 0, float maxValue = 100);
  const std::vector<std::unique_ptr<Attribute>>& attributes() const { return attributes_; }

 protected:
  void Update() override;

 private:
  friend class Attribute;
  friend struct AttributeFields;
  void Changed(const Attribute& attribute);

  std::vector<std::unique_ptr<Attribute>> attributes_;
};

}  // namespace egress::character
