#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace egress::prefs {

// The kinds of value a preference can hold; the numbers are what the database stores.
enum class ValueType : int64_t { Bool = 0, Int = 1, Float = 2, String = 3 };

// What a database call ended with: the SQLite result code and its text.
struct DatabaseStatus {
  int code = 0;
  std::string message;

  bool Ok() const { return code == 0; }
  // The file is no database or its pages are damaged: only setting it aside helps.
  bool Broken() const;
  // Another process holds the file, or memory or disk ran out: the file itself is sound.
  bool Transient() const;
  // A newer version of the game wrote the file: it is sound, and this build must not touch it.
  bool NewerFormat() const { return code == NewerFormatCode; }

  // Outside SQLite's result codes, which are all positive.
  static constexpr int NewerFormatCode = -1;
};

// The version of the preference table's layout this build reads and writes, kept in the
// file's user_version. A file of version 0 predates the number and has the layout of 1.
inline constexpr int PreferenceFormatVersion = 1;

// A row as it stands in the file; the caller checks it against the type it asked for.
struct StoredValue {
  int64_t type = 0;
  std::variant<std::monostate, int64_t, double, std::string> value;
};

// Payload of a save: numbers (bools, ints and float bit patterns) or text.
using SavedValue = std::variant<int64_t, std::string_view>;

// One SQLite connection holding the preference table, with its statements prepared once.
// Used from one thread.
class PreferenceDatabase {
 public:
  // Opens (and creates) the database at `file`; an empty path opens one in memory.
  // Returns null and fills `status` when the file cannot serve as a preference database.
  static std::unique_ptr<PreferenceDatabase> Open(const std::filesystem::path& file,
                                                  DatabaseStatus& status);
  ~PreferenceDatabase();
  PreferenceDatabase(const PreferenceDatabase&) = delete;
  PreferenceDatabase& operator=(const PreferenceDatabase&) = delete;

  // Closing then leaves the files exactly as they are, instead of folding the log into the
  // database: for a file found broken, which is to be set aside as it was found.
  void LeaveFilesAsTheyAre();

  DatabaseStatus Put(std::string_view file, std::string_view key, ValueType type,
                     const SavedValue& value);
  DatabaseStatus Get(std::string_view file, std::string_view key, std::optional<StoredValue>& out);
  DatabaseStatus Has(std::string_view file, std::string_view key, bool& out);

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  PreferenceDatabase() = default;
  DatabaseStatus Configure(bool inMemory);
  DatabaseStatus Prepare(const char* sql, Statement& out);
  DatabaseStatus Execute(const char* sql, std::string* firstColumn = nullptr);
  DatabaseStatus CheckFormatVersion();
  DatabaseStatus Step(sqlite3_stmt* statement, bool& hasRow);
  DatabaseStatus Fail(int code) const;
  int BindKey(sqlite3_stmt* statement, std::string_view file, std::string_view key);

  sqlite3* connection = nullptr;
  Statement upsert;
  Statement select;
  Statement exists;
};

}  // namespace egress::prefs
