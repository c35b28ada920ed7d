#pragma once

#include <string>
#include <string_view>

#include "platform/prefs/PreferenceStore.h"

namespace egress::core {

// One stored preference: its key, its store file ("" is the default file) and the default
// its readers pass. Every key the game stores is defined once, below, and read and written
// only through these definitions.
template <class T>
struct PreferenceKey {
  std::string_view key;
  std::string_view file;
  T defaultValue;

  T Load(prefs::PreferenceStore& store) const { return Load(store, defaultValue); }
  // For the few keys that one reader reads with another default.
  T Load(prefs::PreferenceStore& store, T otherDefault) const;
  void Save(prefs::PreferenceStore& store, T value) const;
  bool Exists(prefs::PreferenceStore& store) const { return store.Exists(key, file); }
};

template <>
inline bool PreferenceKey<bool>::Load(prefs::PreferenceStore& s, bool d) const {
  return s.LoadBool(key, d, file);
}
template <>
inline int PreferenceKey<int>::Load(prefs::PreferenceStore& s, int d) const {
  return s.LoadInt(key, d, file);
}
template <>
inline float PreferenceKey<float>::Load(prefs::PreferenceStore& s, float d) const {
  return s.LoadFloat(key, d, file);
}
template <>
inline std::string PreferenceKey<std::string>::Load(prefs::PreferenceStore& s,
                                                    std::string d) const {
  return s.LoadString(key, d, file);
}
template <>
inline void PreferenceKey<bool>::Save(prefs::PreferenceStore& s, bool v) const {
  s.SaveBool(key, v, file);
}
template <>
inline void PreferenceKey<int>::Save(prefs::PreferenceStore& s, int v) const {
  s.SaveInt(key, v, file);
}
template <>
inline void PreferenceKey<float>::Save(prefs::PreferenceStore& s, float v) const {
  s.SaveFloat(key, v, file);
}
template <>
inline void PreferenceKey<std::string>::Save(prefs::PreferenceStore& s, std::string v) const {
  s.SaveString(key, v, file);
}

// A key made of parts at run time ("Map" + index + "levelsUnlocked", skin + " UnLocked").
// It owns its text; a view points into it, so none is handed out of a temporary.
template <class T>
struct ComposedPreferenceKey {
  std::string key;
  std::string file;
  T defaultValue;

  PreferenceKey<T> View() const& { return {key, file, defaultValue}; }
  PreferenceKey<T> View() const&& = delete;
  T Load(prefs::PreferenceStore& store) const { return View().Load(store); }
  void Save(prefs::PreferenceStore& store, T value) const { View().Save(store, value); }
  bool Exists(prefs::PreferenceStore& store) const { return View().Exists(store); }
};

namespace preferences {

inline constexpr std::string_view SettingsFile = "Settings";
inline constexpr std::string_view HistoryFile = "h";

// The coin balance.
inline constexpr PreferenceKey<int> Coins{"Coins", "", 0};
// Set once coins have changed; nothing reads it.
inline constexpr PreferenceKey<bool> IsFirstLaunch{"isfirstlaunch", "", true};
// Index into the region list; 0 is the best region. The second region list reads it with 1.
inline constexpr PreferenceKey<int> Region{"region", "", 0};
inline constexpr int RegionSecondListDefault = 1;
// Online rooms may be used; never set back to false.
inline constexpr PreferenceKey<bool> AccessGranted{"AccessGranted", "", false};
// Ban bookkeeping counter.
inline constexpr PreferenceKey<int> Banned{"Banned", "", 0};
// Complaints counted against the local player.
inline constexpr PreferenceKey<int> ReportCount{"ReportCount", "", 0};
// The reporter whose complaint was counted last.
inline const PreferenceKey<std::string> LastReport{"LastReport", HistoryFile, "jhvjhvjhgvjhg"};
// A warning is due; nothing reads it.
inline constexpr PreferenceKey<bool> ShowWarning{"ShowWarning", "", false};
// Level music volume, 0 to 1.
inline constexpr PreferenceKey<float> MusicVolume{"MusicVolume", "", 0.7f};
// Look sensitivity; applied multiplied by 4.
inline constexpr PreferenceKey<float> SensVal{"SensVal", "", 0.5f};
// The how-to-play panel was seen; nothing reads it.
inline constexpr PreferenceKey<bool> HowToPlay{"HowToPlay", "", false};
// Last level button chosen; nothing reads it.
inline constexpr PreferenceKey<int> LevelChosen{"LevelChosen", "", 0};
// The player's display name (3 to 12 characters); its existence is tested.
inline const PreferenceKey<std::string> UserName{"UserName", SettingsFile, ""};
// The tutorial was completed or dismissed.
inline constexpr PreferenceKey<bool> TutorialClosed{"Tutorial_Closed", "", false};
// Hint outlines shown so far; the tutorial reads it with 0, the in-level display with 1.
inline constexpr PreferenceKey<int> ShowHint{"showHint", "", 0};
inline constexpr int ShowHintDisplayDefault = 1;
// Name of the chosen skin; nothing reads it.
inline const PreferenceKey<std::string> SelectedSkin{"SelectedSkin", "", ""};
// The terms of service were accepted; nothing reads it.
inline constexpr PreferenceKey<bool> TermsAccepted{"TOS", "", false};

// Levels finished online, also the coin-bonus factor: "Map" + map index + "levelsUnlocked".
ComposedPreferenceKey<int> LevelsUnlocked(int selectedMap);
// A skin is available: the skin name, a blank and "UnLocked".
ComposedPreferenceKey<bool> SkinUnlocked(std::string_view skinName);

}  // namespace preferences
}  // namespace egress::core
