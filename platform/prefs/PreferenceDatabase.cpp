/*
 * Stores preferences as rows of one SQLite table, found by file and key, with a type number beside
 * each value. Open creates the connection and has Configure check the format version, set up
 * logging, create the table, check the pages and prepare the statements that Put, Get and Has
 * reuse. Statements run through Step, which waits out locks, and failures return as a
 * DatabaseStatus that tells the caller whether the file is damaged, busy or too new. Text is bound
 * without copying, so each call clears its statement before it returns.
 */
#include "platform/prefs/PreferenceDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace egress::prefs {
namespace {

// How long a call waits for another process holding the write lock before it gives up.
constexpr std::chrono::milliseconds BusyTimeout{5000};
constexpr std::chrono::milliseconds BusyRetryPause{1};

// The primary key is also what the upsert's ON CONFLICT needs to find an existing row. WITHOUT
// ROWID keeps the rows in that key's own index.
constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " file TEXT NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL,"
    " value,"  // no declared type: SQLite keeps every value exactly as bound
    " PRIMARY KEY (file, key)) WITHOUT ROWID";
// Here excluded is the row that could not be inserted. Type and value are replaced together, so
// saving a string over an int leaves no mismatched pair.
constexpr const char* UpsertSql =
    "INSERT INTO preferences (file, key, type, value) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (file, key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* SelectSql =
    "SELECT type, value FROM preferences WHERE file = ?1 AND key = ?2";
constexpr const char* ExistsSql = "SELECT 1 FROM preferences WHERE file = ?1 AND key = ?2";

bool IsBusy(int code) {
  // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Binds text by pointer and length; an empty view must still bind "" rather than NULL.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  const char* data = text.data() != nullptr ? text.data() : "";
  // SQLITE_STATIC makes SQLite borrow the text, so the caller's buffer must stay valid until the
  // bindings are cleared.
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Releases the statement's read or write lock and its borrowed parameters when a call ends.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    // The result is ignored because a reset repeats the error of the last step, which Step has
    // already returned. A reset also keeps the bindings, so they are cleared separately.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Must run while the statement stands on a row, before it is reset. Text is copied out, so the
// result outlives the statement's buffers.
StoredValue ReadRow(sqlite3_stmt* statement) {
  StoredValue row;
  row.type = sqlite3_column_int64(statement, 0);
  switch (sqlite3_column_type(statement, 1)) {
    case SQLITE_INTEGER:
      row.value = static_cast<int64_t>(sqlite3_column_int64(statement, 1));
      break;
    case SQLITE_FLOAT:
      row.value = sqlite3_column_double(statement, 1);
      break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      // The size is asked for after the text, so it counts the bytes of that UTF-8 form. Using it
      // keeps text with embedded zero bytes whole.
      const int size = sqlite3_column_bytes(statement, 1);
      row.value = std::string(text != nullptr ? text : "", static_cast<size_t>(size));
      break;
    }
    default:
      break;  // NULL or a blob: no value the store ever writes
  }
  return row;
}

}  // namespace

bool DatabaseStatus::Broken() const {
  // An extended code such as SQLITE_CORRUPT_INDEX, 779, reduces to 11, SQLITE_CORRUPT.
  // NewerFormatCode, -1, becomes 255 and matches neither this test nor the one in Transient.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DatabaseStatus::Transient() const {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
         primary == SQLITE_FULL || primary == SQLITE_INTERRUPT;
}

void PreferenceDatabase::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

std::unique_ptr<PreferenceDatabase> PreferenceDatabase::Open(const std::filesystem::path& file,
                                                             DatabaseStatus& status) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<PreferenceDatabase> database(new PreferenceDatabase());
  const bool inMemory = file.empty();
  const std::string name = inMemory ? std::string(":memory:") : file.string();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(name.c_str(), &database->connection, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. Fail reads its message, and
    // the destructor then closes it.
    status = database->Fail(code);
    return nullptr;
  }
  sqlite3_extended_result_codes(database->connection, 1);
  status = database->Configure(inMemory);
  if (!status.Ok()) {
    // Has to come before the return, which destroys the connection and could otherwise fold the
    // log into a file the caller may want to set aside.
    database->LeaveFilesAsTheyAre();
    return nullptr;
  }
  return database;
}

void PreferenceDatabase::LeaveFilesAsTheyAre() {
  sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

PreferenceDatabase::~PreferenceDatabase() {
  // The statements go first because sqlite3_close refuses to close a connection that still has
  // any, and as members they would otherwise outlive this body.
  upsert.reset();
  select.reset();
  exists.reset();
  sqlite3_close(connection);
}

DatabaseStatus PreferenceDatabase::Configure(bool inMemory) {
  // Set first, so that even the version check waits for a lock.
  sqlite3_busy_timeout(connection, static_cast<int>(BusyTimeout.count()));
  // Before anything that could write: a newer game's file stays exactly as it is.
  if (auto status = CheckFormatVersion(); !status.Ok()) return status;
  if (!inMemory) {
    // SQLite may open a write-protected file for reading although writing was asked for, so
    // success in Open does not prove that saves will work.
    if (sqlite3_db_readonly(connection, "main") == 1) {
      return {SQLITE_READONLY, "the file cannot be written"};
    }
    // Should the file system refuse write-ahead logging, SQLite keeps its rollback journal,
    // which is just as safe against a killed process; the store carries on with it.
    if (auto status = Execute("PRAGMA journal_mode = WAL"); !status.Ok()) return status;
    // With the log, NORMAL loses no committed save when the process dies; only a power cut
    // may take back the last few, and the file stays consistent even then.
    if (auto status = Execute("PRAGMA synchronous = NORMAL"); !status.Ok()) return status;
  }
  if (auto status = Execute(CreateTableSql); !status.Ok()) return status;
  std::string check;
  // A sound file gives the single row "ok". Otherwise the first row describes a problem, and the
  // code chosen below makes Broken() true.
  if (auto status = Execute("PRAGMA quick_check", &check); !status.Ok()) return status;
  if (check != "ok") return {SQLITE_CORRUPT, "damaged pages (" + check + ")"};
  // Preparing looks up the table and its columns, so it has to follow the CREATE TABLE.
  if (auto status = Prepare(UpsertSql, upsert); !status.Ok()) return status;
  if (auto status = Prepare(SelectSql, select); !status.Ok()) return status;
  return Prepare(ExistsSql, exists);
}

// With a current format of 1, a file at 0 is stamped 1, a file at 1 is left alone, and a file at 2
// is refused before anything is written to it.
DatabaseStatus PreferenceDatabase::CheckFormatVersion() {
  std::string text;
  if (auto status = Execute("PRAGMA user_version", &text); !status.Ok()) return status;
  const int version = std::atoi(text.c_str());  // NOLINT(cert-err34-c): sqlite prints an integer
  if (version > PreferenceFormatVersion) {
    return {DatabaseStatus::NewerFormatCode, "format " + std::to_string(version) +
                                                 " is newer than this build reads (up to " +
                                                 std::to_string(PreferenceFormatVersion) +
                                                 "); a newer version of the game wrote it"};
  }
  if (version == PreferenceFormatVersion) return {};
  return Execute(("PRAGMA user_version = " + std::to_string(PreferenceFormatVersion)).c_str());
}

DatabaseStatus PreferenceDatabase::Prepare(const char* sql, Statement& out) {
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v3(connection, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  out.reset(statement);
  return code == SQLITE_OK ? DatabaseStatus{} : Fail(code);
}

DatabaseStatus PreferenceDatabase::Execute(const char* sql, std::string* firstColumn) {
  Statement statement;
  if (auto status = Prepare(sql, statement); !status.Ok()) return status;
  bool hasRow = true;
  bool first = true;
  while (hasRow) {
    if (auto status = Step(statement.get(), hasRow); !status.Ok()) return status;
    if (hasRow && first && firstColumn != nullptr) {
      // The next step invalidates this pointer, so the text is copied at once.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
      *firstColumn = text != nullptr ? text : "";
    }
    first = false;
  }
  return {};
}

DatabaseStatus PreferenceDatabase::Step(sqlite3_stmt* statement, bool& hasRow) {
  // The busy handler covers the usual waits; a few lock states return at once, so those are
  // retried here until the same timeout runs out.
  const auto deadline = std::chrono::steady_clock::now() + BusyTimeout;
  for (;;) {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW || code == SQLITE_DONE) {
      hasRow = code == SQLITE_ROW;
      return {};
    }
    // A step whose busy handler has already used up the timeout is past the deadline and fails
    // here instead of waiting again.
    if (!IsBusy(code) || std::chrono::steady_clock::now() >= deadline) return Fail(code);
    // The reset ends the failed run but keeps the bindings, so the retry uses the same parameters.
    sqlite3_reset(statement);
    std::this_thread::sleep_for(BusyRetryPause);
  }
}

DatabaseStatus PreferenceDatabase::Fail(int code) const {
  // Without a connection only the code's general text is available. The message is copied now
  // because later SQLite calls may overwrite it.
  const char* message = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
  return {code, message != nullptr ? message : sqlite3_errstr(code)};
}

// All three prepared statements use ?1 for the file and ?2 for the key, so they can share this.
int PreferenceDatabase::BindKey(sqlite3_stmt* statement, std::string_view file,
                                std::string_view key) {
  const int code = BindText(statement, 1, file);
  return code != SQLITE_OK ? code : BindText(statement, 2, key);
}

DatabaseStatus PreferenceDatabase::Put(std::string_view file, std::string_view key, ValueType type,
                                       const SavedValue& value) {
  // Declared before anything is bound, so that the early return on a failed bind also clears the
  // statement.
  ResetOnExit guard{upsert.get()};
  int code = BindKey(upsert.get(), file, key);
  if (code == SQLITE_OK) code = sqlite3_bind_int64(upsert.get(), 3, static_cast<int64_t>(type));
  if (code == SQLITE_OK) {
    if (const auto* number = std::get_if<int64_t>(&value)) {
      code = sqlite3_bind_int64(upsert.get(), 4, *number);
    } else {
      code = BindText(upsert.get(), 4, std::get<std::string_view>(value));
    }
  }
  if (code != SQLITE_OK) return Fail(code);
  bool hasRow = false;
  return Step(upsert.get(), hasRow);
}

DatabaseStatus PreferenceDatabase::Get(std::string_view file, std::string_view key,
                                       std::optional<StoredValue>& out) {
  ResetOnExit guard{select.get()};
  // Cleared first, so a missing key gives an empty result with an Ok status, and a failure cannot
  // leave an old row behind.
  out.reset();
  if (const int code = BindKey(select.get(), file, key); code != SQLITE_OK) return Fail(code);
  bool hasRow = false;
  auto status = Step(select.get(), hasRow);
  // The row is read here because the guard resets the statement on return.
  if (status.Ok() && hasRow) out = ReadRow(select.get());
  return status;
}

DatabaseStatus PreferenceDatabase::Has(std::string_view file, std::string_view key, bool& out) {
  ResetOnExit guard{exists.get()};
  out = false;
  if (const int code = BindKey(exists.get(), file, key); code != SQLITE_OK) return Fail(code);
  // Whether a row came back is the answer itself. On failure out keeps the false set above.
  return Step(exists.get(), out);
}

}  // namespace egress::prefs
