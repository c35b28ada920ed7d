#include "platform/prefs/SetAside.h"

#include <array>
#include <ctime>
#include <system_error>

namespace egress::prefs {
namespace {

namespace fs = std::filesystem;

// SQLite keeps these beside the database; a stale log left behind would be replayed into
// the fresh database that takes the old one's name.
constexpr std::array<const char*, 3> CompanionSuffixes{"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  return fs::path(file.string() + suffix);
}

bool Taken(const fs::path& file) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(file, ignored));
}

fs::path FreeAsideName(const fs::path& file) {
  const fs::path base =
      WithSuffix(file, ".corrupt-" + UtcFileStamp(std::chrono::system_clock::now()));
  fs::path candidate = base;
  for (int attempt = 2; Taken(candidate); ++attempt) {
    candidate = WithSuffix(base, "-" + std::to_string(attempt));
  }
  return candidate;
}

bool Move(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code code;
  fs::rename(from, to, code);
  if (code) error = "cannot rename " + from.string() + " to " + to.string() + ": " + code.message();
  return !code;
}

bool MoveIfPresent(const fs::path& from, const fs::path& to, std::string& error) {
  return !Taken(from) || Move(from, to, error);
}

}  // namespace

std::string UtcFileStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 32> text{};
  const size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text.data(), length);
}

std::optional<fs::path> SetAsideBrokenFile(const fs::path& file, std::string& error) {
  const fs::path aside = FreeAsideName(file);
  // The journal files go first: should the database itself then refuse to move, it is still
  // broken and will be tried again, but no fresh database ever meets an old log.
  for (const char* suffix : CompanionSuffixes) {
    if (!MoveIfPresent(WithSuffix(file, suffix), WithSuffix(aside, suffix), error)) {
      return std::nullopt;
    }
  }
  if (!Move(file, aside, error)) return std::nullopt;
  return aside;
}

}  // namespace egress::prefs
