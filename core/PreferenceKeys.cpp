/*
 * Builds the preference keys that contain a map index or skin name: map 2 gives
 * "Map2levelsUnlocked", default 1.
 */
#include "core/PreferenceKeys.h"

namespace egress::core::preferences {

ComposedPreferenceKey<int> LevelsUnlocked(int selectedMap) {
  return {"Map" + std::to_string(selectedMap) + "levelsUnlocked", "", 1};
}

ComposedPreferenceKey<bool> SkinUnlocked(std::string_view skinName) {
  return {std::string(skinName) + " UnLocked", "", false};
}

}  // namespace egress::core::preferences
