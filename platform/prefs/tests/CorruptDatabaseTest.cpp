/*
 * Damages a preference database before a store opens it, or while one has it open, and checks that
 * the store logs one line, keeps the old content under a set-aside name and carries on in a fresh
 * file. Other cases bring a missing table, another format version, a folder that cannot be made,
 * and the renaming function called directly. The ErrorLog given to a store through OptionsFor
 * shows what it reported, so the tests count its lines. A second store on the same folder plays
 * the next start and shows what really reached the disk.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/SetAside.h"
#include "platform/prefs/tests/PrefsTestSupport.h"

namespace egress::prefs {
namespace {

namespace fs = std::filesystem;
using testing::ErrorLog;
using testing::OptionsFor;
using testing::ReadFile;
using testing::TestFolder;
using testing::WriteFile;

// Taken as the database's page size, SQLite's default. The damage loops start at this offset to
// spare the first page; with larger real pages they would already reach into it.
constexpr size_t PageSize = 4096;

// Fills a real database with enough values to span several pages, then closes it.
void WriteHealthyDatabase(const fs::path& directory) {
  // Declared before the store so that it outlives it. The store's destructor closes the database
  // on return, which lets the callers read the finished file.
  ErrorLog log;
  PreferenceStore store(OptionsFor(directory, log));
  // 400 values of 64 bytes make 25,600 bytes, more than six pages, enough for the size check in
  // DamagedPages.
  for (int i = 0; i < 400; ++i) {
    store.SaveString("key" + std::to_string(i), std::string(64, static_cast<char>('a' + i % 26)));
  }
  // Differs from the default 0 and from the 7 saved later, so a test can tell an old value that
  // survived from either of them.
  store.SaveInt("Coins", 40);
}

// "preferences.db.corrupt-20240131T235958Z", perhaps followed by "-2", "-3", ...
bool IsSetAsideName(const std::string& name) {
  const std::string prefix = "preferences.db.corrupt-";
  // '#' stands for a digit; T and Z must match as they are.
  const std::string shape = "########T######Z";
  // The length is checked first, so the loop below can index the name without running past its
  // end.
  if (name.size() < prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    // The cast matters: isdigit is undefined for a negative char, which a non-ASCII file name can
    // yield.
    if (shape[i] == '#' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i])
      return false;
  }
  const std::string rest = name.substr(prefix.size() + shape.size());
  // "" and "-2" pass, a lone "-" does not. "-wal" fails on its letters, so a journal file moved
  // along with its database is not counted as a second one.
  return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                          rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// Entries of any kind count, folders included. The iterator's order is unspecified, so callers
// assert that there is exactly one before they use the first.
std::vector<fs::path> SetAsideFiles(const fs::path& directory) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (IsSetAsideName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

struct Damage {
  // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  // Damages the database at the path; returns the bytes the damaged file then holds.
  std::function<std::string(const fs::path&)> apply;
};

// No real database is made first: the file starts with plain text where SQLite expects its own
// header.
std::string Garbage(const fs::path& file) {
  std::string bytes;
  for (int i = 0; i < 300; ++i)
    bytes += "this is no database, just garbage " + std::to_string(i);
  WriteFile(file, bytes);
  return bytes;
}

std::string DamagedPages(const fs::path& file) {
  WriteHealthyDatabase(file.parent_path());
  std::string bytes = ReadFile(file);
  // With a single page the loop below would change nothing and the test would run on a healthy
  // file.
  EXPECT_GT(bytes.size(), 3 * PageSize);
  // The header page stays intact, so SQLite takes the file for a database and meets the
  // damage only in the table's pages.
  for (size_t i = PageSize; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  WriteFile(file, bytes);
  return bytes;
}

std::string Truncated(const fs::path& file) {
  WriteHealthyDatabase(file.parent_path());
  std::string bytes = ReadFile(file);
  // Half of a whole number of pages plus 100 bytes also cuts a page in two: 32,768 bytes would
  // become 16,484, four pages and 100 bytes. The header still describes the longer file.
  bytes.resize(bytes.size() / 2 + 100);
  WriteFile(file, bytes);
  return bytes;
}

// A folder has no bytes to compare, hence the empty result; the test looks for the file inside it
// instead.
std::string FolderInTheWay(const fs::path& file) {
  fs::create_directories(file);
  WriteFile(file / "inside", "kept");
  return {};
}

// Has no SetUp that opens a store, because the damage must be on disk before the first one opens.
class CorruptDatabaseTest : public ::testing::TestWithParam<Damage> {};

TEST_P(CorruptDatabaseTest, IsReportedOnceSetAsideAndReplacedByAFreshDatabase) {
  TestFolder folder;
  const fs::path file = folder.Path() / "preferences.db";
  const std::string damagedBytes = GetParam().apply(file);
  // Asked before the store runs, since afterwards the path names the fresh database.
  const bool wasFolder = fs::is_directory(file);

  ErrorLog log;
  {
    // The inner scope closes the store before the files are examined, while the log lives on to be
    // counted.
    PreferenceStore store(OptionsFor(folder.Path(), log));
    // DamagedPages and Truncated started with 40 here. Whether the damage is met on opening or by
    // this load, the caller must see its default.
    EXPECT_EQ(store.LoadInt("Coins", 0), 0);
    EXPECT_EQ(store.LoadString("key1", "none"), "none");
    EXPECT_FALSE(store.Exists("key1"));
    store.SaveInt("Coins", 7);
    EXPECT_EQ(store.LoadInt("Coins", 0), 7);
    EXPECT_FALSE(store.InMemory());
  }
  // Several calls were made, yet the damage may be reported just once.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];

  const auto aside = SetAsideFiles(folder.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(log.lines[0].find(aside[0].filename().string()), std::string::npos) << log.lines[0];
  if (wasFolder) {
    EXPECT_EQ(ReadFile(aside[0] / "inside"), "kept");
  } else {
    EXPECT_EQ(ReadFile(aside[0]), damagedBytes);
  }

  // The fresh database is sound: the next start finds the save and has nothing to report.
  ErrorLog nextLog;
  // Opening a file that was still broken would add a log line and a second set-aside file, both
  // checked below.
  PreferenceStore next(OptionsFor(folder.Path(), nextLog));
  EXPECT_EQ(next.LoadInt("Coins", 0), 7);
  EXPECT_TRUE(nextLog.lines.empty());
  EXPECT_EQ(SetAsideFiles(folder.Path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Damages, CorruptDatabaseTest,
                         ::testing::Values(Damage{"Garbage", Garbage},
                                           Damage{"DamagedPages", DamagedPages},
                                           Damage{"Truncated", Truncated},
                                           Damage{"FolderInTheWay", FolderInTheWay}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Times the 100,000 bytes of `big` this gives 4,000,000 bytes. With far fewer, the cache could
// answer everything and the damage would never be met, which both tests treat as a failure.
constexpr int BigValues = 40;

std::string BigKey(int i) {
  return "big" + std::to_string(i);
}

// A store open on four megabytes of values, more than it keeps cached, whose file is then
// damaged behind its back: some values must be read from the file again and meet garbage.
class DamageWhileRunningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The writer is closed before the file is read below: closing the last connection moves
      // SQLite's write-ahead log into the database file, so the damage hits the values themselves.
      ErrorLog writerLog;
      PreferenceStore writer(OptionsFor(folder.Path(), writerLog));
      for (int i = 0; i < BigValues; ++i)
        writer.SaveString(BigKey(i), big);
    }
    // Opened while the file is still healthy, so the fault has to surface in a later load or save
    // and not in the constructor.
    store = std::make_unique<PreferenceStore>(OptionsFor(folder.Path(), log));
    ASSERT_TRUE(log.lines.empty());
    damaged = ReadFile(file);
    // The factor 13 varies the bytes: offset 4096 gets 0x5A, 4097 gets 0x57. Length and first page
    // stay as they were.
    for (size_t i = PageSize; i < damaged.size(); ++i) {
      damaged[i] = static_cast<char>(0x5A ^ (i * 13));
    }
    WriteFile(file, damaged);
  }

  // Reported once, the damaged file kept aside, and the fresh one sound at the next start.
  void ExpectHandledOnce() {
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
    const auto aside = SetAsideFiles(folder.Path());
    ASSERT_EQ(aside.size(), 1u);
    // EXPECT_EQ would print both multi-megabyte strings on a mismatch.
    EXPECT_TRUE(ReadFile(aside[0]) == damaged);
    store->SaveInt("Coins", 12);
    EXPECT_EQ(store->LoadInt("Coins", 0), 12);
    EXPECT_EQ(log.lines.size(), 1u);
    // Leaves the fixture without a store, so this helper has to be the last step of a test.
    store.reset();
    ErrorLog nextLog;
    EXPECT_EQ(PreferenceStore(OptionsFor(folder.Path(), nextLog)).LoadInt("Coins", 0), 12);
    EXPECT_TRUE(nextLog.lines.empty());
  }

  // Member order matters: `file` is built from `folder`, and destruction in reverse closes `store`
  // before the log it reports to and the folder it works in go away.
  TestFolder folder;
  const fs::path file = folder.Path() / "preferences.db";
  const std::string big = std::string(100000, 'v');
  std::string damaged;
  ErrorLog log;
  std::unique_ptr<PreferenceStore> store;
};

TEST_F(DamageWhileRunningTest, ALoadThatMeetsItGetsTheDefaultAndAFreshFile) {
  // Cached pages may answer first; from the load that meets the damage on, all is gone.
  int firstGone = -1;
  for (int i = 0; i < BigValues; ++i) {
    const std::string value = store->LoadString(BigKey(i), "gone");
    // Set before the check below, so the load that meets the damage is itself held to "gone". If
    // that is key 12, keys 0 to 11 must read as `big` and 12 to 39 as "gone".
    if (value == "gone" && firstGone < 0) firstGone = i;
    EXPECT_TRUE(firstGone < 0 ? value == big : value == "gone") << BigKey(i);
  }
  EXPECT_GE(firstGone, 0) << "the damage was never met";
  ExpectHandledOnce();
}

TEST_F(DamageWhileRunningTest, ASaveThatMeetsItLandsInTheFreshFile) {
  int firstAfterDamage = -1;
  for (int i = 0; i < BigValues; ++i) {
    store->SaveString(BigKey(i), "new");
    // The log is looked at right after each save, so this index is that of the save during which
    // the damage was reported.
    if (!log.lines.empty() && firstAfterDamage < 0) firstAfterDamage = i;
  }
  ASSERT_GE(firstAfterDamage, 0) << "the damage was never met";
  const auto aside = SetAsideFiles(folder.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::exists(aside[0].string() + "-wal")) << "its log goes aside with it";
  // Saves before it went into the damaged file and are gone with it; the one that met the
  // damage and all after it are in the fresh file.
  for (int i = 0; i < BigValues; ++i) {
    // With 5 as the index, keys 0 to 4 read "gone" and 5 to 39 read "new": the save that met the
    // damage was repeated on the fresh file, not dropped.
    EXPECT_EQ(store->LoadString(BigKey(i), "gone"), i < firstAfterDamage ? "gone" : "new")
        << BigKey(i);
  }
  // Also shows that the earlier saves stayed in the log: a page copied from there into the main
  // file would make its bytes differ from `damaged`.
  ExpectHandledOnce();
}

TEST(PreferenceStoreFailureTest, ALastingFaultIsReportedOnceUntilTheStoreRecovers) {
  TestFolder folder;
  ErrorLog log;
  PreferenceStore store(OptionsFor(folder.Path(), log));
  store.SaveInt("Coins", 5);
  const fs::path file = store.DatabasePath();
  // Another program takes the table away, then gives it back.
  testing::RunSql(file, "ALTER TABLE preferences RENAME TO hidden");
  // This save and the next fail and are not kept for later, which is why 5 is read once the table
  // is back.
  store.SaveInt("Coins", 6);
  store.SaveInt("Coins", 7);
  EXPECT_EQ(store.LoadInt("Coins", -1), -1);
  EXPECT_FALSE(store.Exists("Coins"));
  // Two saves, a load and an Exists failed, but they are one lasting fault and make one line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("\"Coins\""), std::string::npos) << log.lines[0];

  testing::RunSql(file, "ALTER TABLE hidden RENAME TO preferences");
  // The first call that succeeds ends the failing state; without that, the second fault below
  // would go unreported.
  EXPECT_EQ(store.LoadInt("Coins", -1), 5);
  store.SaveInt("Coins", 8);
  EXPECT_EQ(store.LoadInt("Coins", -1), 8);
  EXPECT_EQ(log.lines.size(), 1u);

  testing::RunSql(file, "ALTER TABLE preferences RENAME TO hidden");
  store.SaveString("UserName", "Nadia", "Settings");
  ASSERT_EQ(log.lines.size(), 2u) << "a new fault after a recovery is news again";
  EXPECT_NE(log.lines[1].find("\"UserName\" (file \"Settings\")"), std::string::npos)
      << log.lines[1];
  EXPECT_TRUE(SetAsideFiles(folder.Path()).empty()) << "a sound file is never set aside";
}

// A database holding "Coins" = 40, closed again, stamped with `version` as its format.
fs::path DatabaseOfFormat(const fs::path& directory, int version) {
  ErrorLog log;
  PreferenceStore store(OptionsFor(directory, log));
  store.SaveInt("Coins", 40);
  const fs::path file = store.DatabasePath();
  EXPECT_EQ(testing::RunSql(file, "PRAGMA user_version"), std::to_string(PreferenceFormatVersion))
      << "a new file names its format";
  testing::RunSql(file, "PRAGMA user_version = " + std::to_string(version));
  return file;
}

TEST(PreferenceFormatTest, AFileOfANewerGameIsLeftUntouchedAndTheStoreKeepsToMemory) {
  TestFolder folder;
  const fs::path file = DatabaseOfFormat(folder.Path(), PreferenceFormatVersion + 1);
  // Compared byte for byte at the end, since even a changed version stamp would count as writing
  // to the file.
  const std::string before = ReadFile(file);

  ErrorLog log;
  PreferenceStore store(OptionsFor(folder.Path(), log));
  EXPECT_TRUE(store.InMemory());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("newer"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
  store.SaveInt("Coins", 1);
  EXPECT_EQ(store.LoadInt("Coins", -1), 1);
  EXPECT_EQ(ReadFile(file), before) << "the newer game's file is not written";
  EXPECT_TRUE(SetAsideFiles(folder.Path()).empty()) << "nor set aside";
}

TEST(PreferenceFormatTest, AFileFromBeforeVersionsIsReadAndStamped) {
  TestFolder folder;
  // 0 is what SQLite reports for a file whose user_version was never set.
  const fs::path file = DatabaseOfFormat(folder.Path(), 0);
  ErrorLog log;
  PreferenceStore store(OptionsFor(folder.Path(), log));
  EXPECT_FALSE(store.InMemory());
  // Reading 40 shows that the old file was kept and stamped, not replaced by an empty one.
  EXPECT_EQ(store.LoadInt("Coins", -1), 40);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(testing::RunSql(file, "PRAGMA user_version"), std::to_string(PreferenceFormatVersion));
}

TEST(PreferenceStoreMemoryTest, AFolderThatCannotBeMadeLeavesAWorkingStoreInMemory) {
  TestFolder folder;
  WriteFile(folder.Path() / "plain-file", "a file where the folder should go");
  ErrorLog log;
  // A path below a regular file cannot be created by any user, whereas permission bits would not
  // stop root.
  PreferenceStore store(OptionsFor(folder.Path() / "plain-file" / "prefs", log));
  EXPECT_TRUE(store.InMemory());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("plain-file"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("memory"), std::string::npos) << log.lines[0];

  EXPECT_EQ(store.LoadInt("Coins", 3), 3);
  store.SaveInt("Coins", 9);
  store.SaveString("UserName", "Nadia", "Settings");
  EXPECT_EQ(store.LoadInt("Coins", 3), 9);
  EXPECT_EQ(store.LoadString("UserName", "", "Settings"), "Nadia");
  EXPECT_TRUE(store.Exists("UserName", "Settings"));
  EXPECT_FALSE(store.Exists("UserName"));
  EXPECT_EQ(log.lines.size(), 1u) << "said once, not at every call";
}

TEST(PreferenceStoreMemoryTest, AStoreWithoutALogStillWorks) {
  TestFolder folder;
  fs::create_directories(folder.Path() / "preferences.db");
  // Calling an empty std::function throws, so reporting has to cope with it. The folder in the way
  // leads through recovery, the plain file below through the switch to memory.
  PreferenceStore broken(PreferenceStoreOptions{folder.Path(), {}});
  broken.SaveBool("TOS", true);
  EXPECT_TRUE(broken.LoadBool("TOS", false));

  WriteFile(folder.Path() / "plain-file", "x");
  PreferenceStore inMemory(PreferenceStoreOptions{folder.Path() / "plain-file", {}});
  inMemory.SaveBool("TOS", true);
  EXPECT_TRUE(inMemory.LoadBool("TOS", false));
}

TEST(SetAsideTest, StampsAreUtcAndSortable) {
  using namespace std::chrono;
  const auto time = sys_days{year{2024} / January / 31} + hours{23} + minutes{59} + seconds{58};
  EXPECT_EQ(UtcFileStamp(time), "20240131T235958Z");
  // Month, day and time are padded with zeros, which is what makes plain text order the same as
  // time order.
  EXPECT_EQ(UtcFileStamp(sys_days{year{1999} / March / 2}), "19990302T000000Z");
}

TEST(SetAsideTest, KeepsEveryBrokenFileAndItsLogsUnderNamesOfTheirOwn) {
  TestFolder folder;
  const fs::path file = folder.Path() / "preferences.db";
  std::vector<fs::path> aside;
  // Within one second the names come out as the stamp, then the stamp with "-2" and "-3". A rename
  // on POSIX silently replaces an existing file, so the search for a free name is what keeps the
  // earlier ones.
  for (const char* round : {"first", "second", "third"}) {
    WriteFile(file, std::string(round) + " database");
    WriteFile(fs::path(file.string() + "-wal"), std::string(round) + " log");
    std::string error;
    const auto moved = SetAsideBrokenFile(file, error);
    ASSERT_TRUE(moved.has_value()) << error;
    EXPECT_EQ(ReadFile(*moved), std::string(round) + " database");
    EXPECT_EQ(ReadFile(fs::path(moved->string() + "-wal")), std::string(round) + " log");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(file.string() + "-wal")));
    aside.push_back(*moved);
  }
  // Three set-asides within a second or two must not overwrite one another.
  EXPECT_EQ(SetAsideFiles(folder.Path()).size(), 3u);
  EXPECT_EQ(ReadFile(aside[0]), "first database");
}

TEST(SetAsideTest, AMissingFileIsAClearError) {
  TestFolder folder;
  std::string error;
  // Absent journal files are skipped without complaint; it is the rename of the database itself
  // that fails and fills the error.
  EXPECT_FALSE(SetAsideBrokenFile(folder.Path() / "preferences.db", error).has_value());
  EXPECT_NE(error.find("preferences.db"), std::string::npos) << error;
}

}  // namespace
}  // namespace egress::prefs
