/*
 * Saves and loads typed preferences in a SQLite file and carries on when that file fails. The
 * typed methods turn values into integers or text and pass them to Save and Load, where Check
 * judges each database status. A damaged file is set aside and replaced by Recover; where no file
 * can be used, UseMemory switches to a database in memory. The database pointer is null if even
 * that cannot be opened, so it is tested before use, and loads then give the caller's default.
 */
#include "platform/prefs/PreferenceStore.h"

#include <pwd.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/prefs/SetAside.h"

namespace egress::prefs {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give "", so callers need a single test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

fs::path HomeDirectory() {
  if (std::string home = Environment("HOME"); !home.empty()) return home;
  // getpwuid_r places the entry's strings in this buffer. The returned path copies pw_dir before
  // the buffer is freed.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error: the call returns 0 and leaves found null, so both are
  // tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  std::error_code ignored;
  return fs::current_path(ignored);
}

// "Coins" or "LastReport" (file "h"), as a log line names a preference.
std::string Describe(std::string_view file, std::string_view key) {
  std::string text = "\"" + std::string(key) + "\"";
  if (!file.empty()) text += " (file \"" + std::string(file) + "\")";
  return text;
}

const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::Bool:
      return "bool";
    case ValueType::Int:
      return "int";
    case ValueType::Float:
      return "float";
    case ValueType::String:
      return "string";
  }
  return "unknown";
}

// Whether a stored number fits the type it is filed under.
bool NumberFits(ValueType type, int64_t number) {
  switch (type) {
    case ValueType::Bool:
      return number == 0 || number == 1;
    case ValueType::Int:
      // LoadInt narrows to 32 bits, so a wider number must be refused here: 4294967296 would
      // otherwise load as 0.
      return number >= std::numeric_limits<int32_t>::min() &&
             number <= std::numeric_limits<int32_t>::max();
    case ValueType::Float:  // the bit pattern of the float, read as unsigned
      // The range is wider than an int's: -0.0f has the pattern 2147483648, which is above the
      // int32_t maximum and still valid.
      return number >= 0 && number <= std::numeric_limits<uint32_t>::max();
    case ValueType::String:
      return false;
  }
  return false;
}

}  // namespace

PreferenceStore::PreferenceStore(PreferenceStoreOptions storeOptions)
    : options(std::move(storeOptions)), databasePath(options.directory / DatabaseFileName) {
  Connect();
}

PreferenceStore::~PreferenceStore() = default;

fs::path PreferenceStore::DefaultDirectory() {
  // This folder is used as given, while the choices below add "egress": an XDG_DATA_HOME of /data
  // gives /data/egress. An unset XDG_DATA_HOME is an empty path, which is not absolute and so
  // falls through.
  if (std::string own = Environment("EGRESS_DATA_DIR"); !own.empty()) return own;
  // Relative values are not valid here and are ignored, as for every other program.
  if (fs::path data = Environment("XDG_DATA_HOME"); data.is_absolute()) return data / "egress";
  return HomeDirectory() / ".local" / "share" / "egress";
}

fs::path PreferenceStore::DatabasePath() const {
  return databasePath;
}

void PreferenceStore::Connect() {
  if (options.directory.empty()) {
    UseMemory("No preference folder was given");
    return;
  }
  std::error_code code;
  // Missing parent folders are created too, and a folder that already exists is no error.
  fs::create_directories(options.directory, code);
  if (code) {
    UseMemory("Cannot create the preference folder " + options.directory.string() + ": " +
              code.message());
    return;
  }
  DatabaseStatus status;
  database = PreferenceDatabase::Open(databasePath, status);
  if (database) return;
  // A locked or full file is left as it is, and so is one a newer game wrote (an older build
  // would lose what it keeps); only a file SQLite cannot use is set aside.
  if (status.Transient() || status.NewerFormat() ||
      !fs::exists(fs::symlink_status(databasePath, code))) {
    // Also reached when there is no file, as nothing could be set aside. symlink_status looks at
    // the link itself, so a dangling link counts as existing.
    UseMemory("Cannot open the preference database " + databasePath.string() + ": " +
              status.message);
    return;
  }
  Recover(status);
}

void PreferenceStore::Recover(const DatabaseStatus& status) {
  // Check calls this with an open database, Connect with none. The connection must be closed
  // before the file is moved, and closed without folding in its log.
  if (database) database->LeaveFilesAsTheyAre();
  database.reset();
  const std::string problem =
      "Preference database " + databasePath.string() + " is unusable (" + status.message + ")";
  std::string error;
  const auto aside = SetAsideBrokenFile(databasePath, error);
  if (!aside) {
    UseMemory(problem + " and cannot be set aside (" + error + ")");
    return;
  }
  Report(problem + "; set aside as " + aside->string() + ", starting over with default values");
  DatabaseStatus fresh;
  // The old path is free now, so this creates an empty database there. The earlier preferences
  // stay in the file set aside.
  database = PreferenceDatabase::Open(databasePath, fresh);
  if (!database) {
    UseMemory("Cannot create a fresh preference database " + databasePath.string() + ": " +
              fresh.message);
  }
}

void PreferenceStore::UseMemory(const std::string& reason) {
  Report(reason + "; preferences are kept in memory only until the game ends");
  // This stops Check from calling Recover later, since a database in memory has no file to set
  // aside.
  inMemory = true;
  DatabaseStatus status;
  // An empty path means a database in memory. If that fails as well, database is null: saves do
  // nothing and loads return defaults.
  database = PreferenceDatabase::Open({}, status);
}

// Reports the first of a run of failures and stays quiet until a call succeeds. Three failed saves
// give one line; a success and then another failure give a second.
PreferenceStore::Outcome PreferenceStore::Check(const DatabaseStatus& status,
                                                std::string_view action, std::string_view file,
                                                std::string_view key) {
  if (status.Ok()) {
    failing = false;
    return Outcome::Done;
  }
  if (status.Broken() && !inMemory) {
    // Recover replaces or clears database, so a caller must test the pointer again before a retry.
    Recover(status);
    return Outcome::Recovered;
  }
  if (!failing) {
    Report("Preference database " + databasePath.string() + ": cannot " + std::string(action) +
           " " + Describe(file, key) + ": " + status.message);
  }
  failing = true;
  return Outcome::Failed;
}

void PreferenceStore::Save(std::string_view file, std::string_view key, ValueType type,
                           const SavedValue& value) {
  // Once more after a broken file was replaced, so the save lands in the fresh one.
  for (int attempt = 0; attempt < 2 && database; ++attempt) {
    // Done and Failed both end the loop. The limit of two attempts keeps a replacement that breaks
    // as well from being recreated endlessly within one save.
    if (Check(database->Put(file, key, type, value), "save", file, key) != Outcome::Recovered) {
      return;
    }
  }
}

std::optional<StoredValue> PreferenceStore::Load(std::string_view file, std::string_view key,
                                                 ValueType type) {
  if (!database) return std::nullopt;
  std::optional<StoredValue> row;
  // There is no retry after a recovery, because the fresh database has no row to find.
  if (Check(database->Get(file, key, row), "load", file, key) != Outcome::Done || !row) {
    return std::nullopt;
  }
  // A key saved as an int and loaded as a float gives the default without a report. Past this line
  // row->type is one of the enum's values, which Validate's cast relies on.
  if (row->type != static_cast<int64_t>(type)) return std::nullopt;
  return Validate(std::move(*row), file, key);
}

// Guarantees that a returned row holds a string for String and an int64_t for the other types, so
// the std::get calls in the typed loads cannot throw. A bool row holding 2 is reported and
// dropped.
std::optional<StoredValue> PreferenceStore::Validate(StoredValue row, std::string_view file,
                                                     std::string_view key) {
  const auto type = static_cast<ValueType>(row.type);
  const auto* number = std::get_if<int64_t>(&row.value);
  const bool fits = type == ValueType::String ? std::holds_alternative<std::string>(row.value)
                                              : number != nullptr && NumberFits(type, *number);
  if (fits) return row;
  Report("Preference database " + databasePath.string() + ": " + Describe(file, key) +
         " does not hold a valid " + TypeName(type) + "; the default is used");
  return std::nullopt;
}

void PreferenceStore::Report(const std::string& line) const {
  if (options.reportError) options.reportError(line);
}

void PreferenceStore::SaveBool(std::string_view key, bool value, std::string_view file) {
  // Save takes the file before the key, the reverse of the public methods. Both are string views,
  // so a swap would compile unnoticed.
  Save(file, key, ValueType::Bool, int64_t{value ? 1 : 0});
}

void PreferenceStore::SaveInt(std::string_view key, int32_t value, std::string_view file) {
  Save(file, key, ValueType::Int, int64_t{value});
}

// For example, 1.5f is stored as 1069547520. Going through uint32_t keeps the number from turning
// negative, which NumberFits would refuse.
void PreferenceStore::SaveFloat(std::string_view key, float value, std::string_view file) {
  // The bit pattern, so that every float (NaN payloads and -0 included) comes back exactly.
  Save(file, key, ValueType::Float, int64_t{std::bit_cast<uint32_t>(value)});
}

void PreferenceStore::SaveString(std::string_view key, std::string_view value,
                                 std::string_view file) {
  Save(file, key, ValueType::String, value);
}

bool PreferenceStore::LoadBool(std::string_view key, bool defaultValue, std::string_view file) {
  const auto row = Load(file, key, ValueType::Bool);
  return row ? std::get<int64_t>(row->value) != 0 : defaultValue;
}

int32_t PreferenceStore::LoadInt(std::string_view key, int32_t defaultValue,
                                 std::string_view file) {
  const auto row = Load(file, key, ValueType::Int);
  return row ? static_cast<int32_t>(std::get<int64_t>(row->value)) : defaultValue;
}

float PreferenceStore::LoadFloat(std::string_view key, float defaultValue, std::string_view file) {
  const auto row = Load(file, key, ValueType::Float);
  // std::bit_cast needs types of equal size, hence the narrowing to 32 bits first. NumberFits has
  // already made sure that it loses nothing.
  return row ? std::bit_cast<float>(static_cast<uint32_t>(std::get<int64_t>(row->value)))
             : defaultValue;
}

std::string PreferenceStore::LoadString(std::string_view key, std::string_view defaultValue,
                                        std::string_view file) {
  // Not const, so that the string can be moved out of the row instead of copied.
  auto row = Load(file, key, ValueType::String);
  return row ? std::get<std::string>(std::move(row->value)) : std::string(defaultValue);
}

bool PreferenceStore::Exists(std::string_view key, std::string_view file) {
  if (!database) return false;
  bool found = false;
  // The stored type is not looked at, so this can be true for a key whose typed load still gives
  // the default. A failure or a recovery counts as not found.
  return Check(database->Has(file, key, found), "look up", file, key) == Outcome::Done && found;
}

}  // namespace egress::prefs
