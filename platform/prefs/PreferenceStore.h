#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/prefs/PreferenceDatabase.h"

namespace egress::prefs {

struct PreferenceStoreOptions {
  // Folder of the database file; created if missing.
  std::filesystem::path directory;
  // How problems reach the device's log; may be empty.
  std::function<void(const std::string&)> reportError;
};

// The device's persistent typed key/value store. Keys are case-sensitive; each named file
// ("" is the default one) is a namespace of its own. Every save reaches the database before
// the call returns. A value is only read back as the type it was saved as: anything else,
// like a missing key, yields the caller's default. Used from one thread.
class PreferenceStore {
 public:
  static constexpr const char* DatabaseFileName = "preferences.db";

  explicit PreferenceStore(PreferenceStoreOptions options);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The user's data folder: $EGRESS_DATA_DIR if set, else $XDG_DATA_HOME/egress, else
  // ~/.local/share/egress.
  static std::filesystem::path DefaultDirectory();

  void SaveBool(std::string_view key, bool value, std::string_view file = {});
  void SaveInt(std::string_view key, int32_t value, std::string_view file = {});
  void SaveFloat(std::string_view key, float value, std::string_view file = {});
  void SaveString(std::string_view key, std::string_view value, std::string_view file = {});

  bool LoadBool(std::string_view key, bool defaultValue, std::string_view file = {});
  int32_t LoadInt(std::string_view key, int32_t defaultValue, std::string_view file = {});
  float LoadFloat(std::string_view key, float defaultValue, std::string_view file = {});
  std::string LoadString(std::string_view key, std::string_view defaultValue,
                         std::string_view file = {});

  // Whether the key holds a value of any type in the file.
  bool Exists(std::string_view key, std::string_view file = {});

  std::filesystem::path DatabasePath() const;
  // True once neither the file nor a fresh one could be used: values then last as long as
  // this store does.
  bool InMemory() const { return inMemory; }

 private:
  enum class Outcome { Done, Failed, Recovered };

  void Connect();
  void Recover(const DatabaseStatus& status);
  void UseMemory(const std::string& reason);
  Outcome Check(const DatabaseStatus& status, std::string_view action, std::string_view file,
                std::string_view key);
  void Save(std::string_view file, std::string_view key, ValueType type, const SavedValue& value);
  std::optional<StoredValue> Load(std::string_view file, std::string_view key, ValueType type);
  std::optional<StoredValue> Validate(StoredValue row, std::string_view file, std::string_view key);
  void Report(const std::string& line) const;

  PreferenceStoreOptions options;
  std::filesystem::path databasePath;
  std::unique_ptr<PreferenceDatabase> database;
  bool inMemory = false;
  // Set while calls keep failing, so that one lasting fault is logged once.
  bool failing = false;
};

}  // namespace egress::prefs
