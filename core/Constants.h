#pragma once

#include <cstdint>

namespace egress::core {

// Fixed property keys and event codes shared by every peer; changing one changes the wire.
struct Constants {
  static constexpr const char* Hiding = "Hiding";
  static constexpr const char* VoiceID = "VoiceID";
  static constexpr uint8_t ReportEvent = 15;
  static constexpr const char* WeaponEquipped = "WeaponEquipped";
  static constexpr const char* Skin = "Skin";
  static constexpr const char* Door = "DoorId";
  static constexpr uint8_t TriggerClickEventCode = 24;
  static constexpr uint8_t ButtonClickEventCode = 25;
  static constexpr const char* ButtonClick = "ButtonClick";
  static constexpr const char* TriggerClick = "TriggerClick";
  static constexpr const char* TimeToStartProp = "st";
};

}  // namespace egress::core
