/*
 * Support for tests that check a store from outside. TestFolder gives each test a directory of its
 * own, ReadFile, WriteFile and RunSql reach the files in it without going through the store, and
 * SpawnChild with WaitForChild runs a body in another process and brings back how it ended.
 */
#include "platform/prefs/tests/PrefsTestSupport.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace egress::prefs::testing {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  // mkdtemp replaces the X's in place, so it needs a writable string, and root is set only after
  // the call.
  std::string pattern = (fs::temp_directory_path() / "egress-prefs-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
}

TestFolder::~TestFolder() {
  // With an error code, a failed removal does not throw a filesystem error out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

PreferenceStoreOptions OptionsFor(const fs::path& directory, ErrorLog& log) {
  return PreferenceStoreOptions{directory, log.Sink()};
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunSql(const fs::path& database, const std::string& sql) {
  sqlite3* connection = nullptr;
  std::string result;
  // Without SQLITE_OPEN_CREATE, a missing database is an error and not a new empty file.
  int code = sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* statement = nullptr;
  if (code == SQLITE_OK)
    code = sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // An SQL NULL comes back as a null pointer, from which no std::string may be built.
    result = text != nullptr ? text : "";
    code = SQLITE_OK;
  } else if (code == SQLITE_DONE) {
    code = SQLITE_OK;
  }
  // Copied now because the text belongs to the connection, and finalizing or closing can change or
  // free it.
  const std::string message = sqlite3_errmsg(connection);
  sqlite3_finalize(statement);
  sqlite3_close(connection);
  if (code != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
  return result;
}

int SpawnChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int result = 3;
  try {
    result = body();
  } catch (...) {
  }
  // _exit skips the exit handlers and stream buffers that the child copied from its parent.
  _exit(result);
}

int WaitForChild(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL, signal 9, gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace egress::prefs::testing
