#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"

namespace egress::prefs::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return root; }

 private:
  std::filesystem::path root;
};

// Collects the lines a store reports.
struct ErrorLog {
  std::vector<std::string> lines;

  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

PreferenceStoreOptions OptionsFor(const std::filesystem::path& directory, ErrorLog& log);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// Runs one statement on a database file directly, beside any store; returns the first column
// of the first row ("" when there is none). Throws on an SQLite error.
std::string RunSql(const std::filesystem::path& database, const std::string& sql);

// Runs `body` in a forked child that exits with its result (3 when it throws).
int SpawnChild(const std::function<int()>& body);
// Waits for the child; its exit code, or 128 + the signal that ended it.
int WaitForChild(int pid);

}  // namespace egress::prefs::testing
