/*
 * Saves values through a PreferenceStore and reads them back, from the same store and from a new
 * one on the same folder, to pin down types, namespaces, exact contents and defaults. The fixture
 * opens its store on first use, and Reopen replaces it, so what is read afterwards must come from
 * disk. RunSql goes to the database file directly, to look at it or to tamper with it. The shared
 * log shows whether a store reported anything, and most tests that look at it expect it to stay
 * empty.
 */
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/tests/PrefsTestSupport.h"

namespace egress::prefs {
namespace {

using testing::ErrorLog;
using testing::OptionsFor;
using testing::RunSql;
using testing::TestFolder;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // Opened on first use and then shared by the whole test.
  PreferenceStore& Store() {
    if (!store) store = std::make_unique<PreferenceStore>(OptionsFor(folder.Path(), log));
    return *store;
  }
  // A new store on the same folder, as when the application starts again.
  PreferenceStore& Reopen() {
    // The old store is closed before the new one opens, so the two never overlap. References
    // obtained from Store() earlier dangle after this.
    store.reset();
    return Store();
  }

  // `store` is declared last so that it is destroyed first, while its log and folder still exist.
  TestFolder folder;
  ErrorLog log;
  std::unique_ptr<PreferenceStore> store;
};

// What each typed load returns for one key, asked with the defaults below.
struct Loaded {
  bool boolValue;
  int32_t intValue;
  float floatValue;
  std::string stringValue;
  bool exists;

  bool operator==(const Loaded&) const = default;
};

// None of these equals the "1" samples saved below (true, 1, 1.0f, "1"), so a returned default
// cannot pass for a converted value.
constexpr bool BoolDefault = false;
constexpr int32_t IntDefault = -1;
constexpr float FloatDefault = -1.5f;
constexpr const char* StringDefault = "default";

Loaded LoadAll(PreferenceStore& store, const std::string& key) {
  return {store.LoadBool(key, BoolDefault), store.LoadInt(key, IntDefault),
          store.LoadFloat(key, FloatDefault), store.LoadString(key, StringDefault),
          store.Exists(key)};
}

// GoogleTest finds this through the namespace of Loaded and prints readable fields when a
// comparison fails.
void PrintTo(const Loaded& loaded, std::ostream* out) {
  *out << "{" << loaded.boolValue << ", " << loaded.intValue << ", " << loaded.floatValue << ", \""
       << loaded.stringValue << "\", exists " << loaded.exists << "}";
}

TEST_F(PreferenceStoreTest, AValueIsReadOnlyAsTheTypeItWasSavedAs) {
  // Every sample means "1" in its own type, so any conversion between types would show.
  struct Case {
    const char* name;
    std::function<void(PreferenceStore&, const std::string&)> save;
    Loaded expected;
  };
  const std::vector<Case> cases = {
      {"bool",
       [](auto& s, auto& k) { s.SaveBool(k, true); },
       {true, IntDefault, FloatDefault, StringDefault, true}},
      {"int",
       [](auto& s, auto& k) { s.SaveInt(k, 1); },
       {BoolDefault, 1, FloatDefault, StringDefault, true}},
      {"float",
       [](auto& s, auto& k) { s.SaveFloat(k, 1.0f); },
       {BoolDefault, IntDefault, 1.0f, StringDefault, true}},
      {"string",
       [](auto& s, auto& k) { s.SaveString(k, "1"); },
       {BoolDefault, IntDefault, FloatDefault, "1", true}},
      {"int saved again as string",
       [](auto& s, auto& k) {
         // The second save must replace value and type together: if the int survived, LoadInt
         // would return 1 instead of its default.
         s.SaveInt(k, 1);
         s.SaveString(k, "1");
       },
       {BoolDefault, IntDefault, FloatDefault, "1", true}},
      {"bool saved again as float",
       [](auto& s, auto& k) {
         s.SaveBool(k, true);
         s.SaveFloat(k, 1.0f);
       },
       {BoolDefault, IntDefault, 1.0f, StringDefault, true}},
      {"never saved",
       [](auto&, auto&) {},
       {BoolDefault, IntDefault, FloatDefault, StringDefault, false}},
  };
  // Each case's name is also its key. Everything is saved before anything is read, so cases that
  // disturbed one another would show.
  for (const auto& c : cases) {
    c.save(Store(), c.name);
  }
  // The first pass asks the store that did the saving, the second a new one that has just the file
  // to go by.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      EXPECT_EQ(LoadAll(Store(), c.name), c.expected) << c.name << (pass ? " after reopening" : "");
    }
    Reopen();
  }
  // Asking for the wrong type is an ordinary miss and must not be logged.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferenceStoreTest, MissingKeysGiveWhateverDefaultTheReaderPasses) {
  Store().SaveInt("showHint", 3, "h");  // the same key elsewhere must not count
  // Differs from the key asked for in the case of one letter, so a case-insensitive lookup would
  // return 3.
  Store().SaveInt("ShowHint", 3);
  // The smallest int is among them to show that no number is reserved to mean "missing".
  for (int32_t fallback : {0, 1, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(Store().LoadInt("showHint", fallback), fallback);
  }
  EXPECT_TRUE(Store().LoadBool("Tutorial_Closed", true));
  EXPECT_FALSE(Store().LoadBool("Tutorial_Closed", false));
  EXPECT_EQ(Store().LoadFloat("MusicVolume", 0.7f), 0.7f);
  EXPECT_EQ(Store().LoadString("LastReport", "jhvjhvjhgvjhg", "h"), "jhvjhvjhgvjhg");
  EXPECT_EQ(Store().LoadString("UserName", "", "Settings"), "");
  EXPECT_FALSE(Store().Exists("UserName", "Settings"));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferenceStoreTest, NamedFilesAndKeysAreSeparateCaseSensitiveNamespaces) {
  struct Entry {
    const char* key;
    const char* file;
    int32_t value;
  };
  const std::vector<Entry> entries = {
      {"Coins", "", 1}, {"Coins", "h", 2},        {"Coins", "H", 3},
      {"coins", "", 4}, {"Coins", "Settings", 5},
  };
  // All five are written before any is read. Their values differ, so two names that fell together
  // would leave one entry reading the other's number.
  for (const auto& e : entries)
    Store().SaveInt(e.key, e.value, e.file);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& e : entries) {
      EXPECT_EQ(Store().LoadInt(e.key, 0, e.file), e.value) << e.key << " in \"" << e.file << "\"";
    }
    Reopen();
  }
  Store().SaveString("UserName", "Nadia", "Settings");
  EXPECT_TRUE(Store().Exists("UserName", "Settings"));
  EXPECT_FALSE(Store().Exists("UserName"));
  EXPECT_FALSE(Store().Exists("UserName", "settings"));
  EXPECT_FALSE(Store().Exists("username", "Settings"));
  EXPECT_EQ(Store().LoadString("UserName", "none"), "none");
}

TEST_F(PreferenceStoreTest, FloatsComeBackBitForBit) {
  const std::vector<uint32_t> patterns = {
      std::bit_cast<uint32_t>(0.7f),
      std::bit_cast<uint32_t>(0.1f),
      0x80000000u,  // -0
      0x00000001u,  // smallest subnormal
      std::bit_cast<uint32_t>(std::numeric_limits<float>::max()),
      std::bit_cast<uint32_t>(std::numeric_limits<float>::lowest()),
      0x7f800000u,  // +infinity
      0xff800000u,  // -infinity
      0x7fc01234u,  // quiet NaN with a payload
      0xffffffffu,  // negative NaN, every bit set
  };
  for (size_t i = 0; i < patterns.size(); ++i) {
    // The patterns go in and are compared as raw bits, because a NaN never equals itself and -0
    // equals 0 when compared as floats.
    Store().SaveFloat("f" + std::to_string(i), std::bit_cast<float>(patterns[i]));
  }
  Reopen();
  for (size_t i = 0; i < patterns.size(); ++i) {
    // The default has all bits zero, which is none of the patterns, so a lost value cannot look
    // like a match.
    const float loaded = Store().LoadFloat("f" + std::to_string(i), 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(loaded), patterns[i]) << "pattern " << i;
  }
}

TEST_F(PreferenceStoreTest, AnyTextServesAsValueKeyAndFileName) {
  const std::vector<std::string> texts = {
      "",
      "it's \"quoted\"",
      "'); DROP TABLE preferences; --",
      "Kl\xC3\xA4rchen \xE2\x98\x85 \xF0\x9F\x91\xBB",  // accents, a star, an emoji
      std::string("nul\0inside", 10),
      "123",  // must stay text, not become a number
      " 7 ",
      "1e3",
      "%s %n ? ?1 :key",
      std::string(100000, 'x'),
  };
  // Each text is used as a value, as a key and as a file name. The number saved is its index, so a
  // text cut short or confused with another shows up as a wrong index: the one with the NUL has 10
  // characters and would shrink to "nul".
  for (size_t i = 0; i < texts.size(); ++i) {
    Store().SaveString("value" + std::to_string(i), texts[i]);
    Store().SaveInt(texts[i], static_cast<int32_t>(i), "keys");
    Store().SaveInt("k", static_cast<int32_t>(i), texts[i]);
  }
  Reopen();
  for (size_t i = 0; i < texts.size(); ++i) {
    // "?" is not one of the texts, so a missing value cannot pass, not even for the empty text.
    EXPECT_EQ(Store().LoadString("value" + std::to_string(i), "?"), texts[i]) << "text " << i;
    EXPECT_EQ(Store().LoadInt(texts[i], -1, "keys"), static_cast<int32_t>(i)) << "key " << i;
    EXPECT_EQ(Store().LoadInt("k", -1, texts[i]), static_cast<int32_t>(i)) << "file " << i;
  }
  // The empty text has index 0 and was used as a file name above; leaving the file out must reach
  // that same entry.
  EXPECT_EQ(Store().LoadInt("k", -1), 0) << "the empty file name is the default file";
}

TEST_F(PreferenceStoreTest, EverySaveSurvivesANewStoreOnTheSameFolder) {
  Store().SaveInt("Coins", 10);
  Store().SaveInt("Coins", 25);  // the latest value wins
  Store().SaveInt("Banned", std::numeric_limits<int32_t>::min());
  Store().SaveInt("ReportCount", std::numeric_limits<int32_t>::max());
  Store().SaveBool("AccessGranted", true);
  Store().SaveBool("ShowWarning", true);
  // Read back below with the default true, so a stored false is told apart from a missing key. The
  // other defaults there differ from the saved values as well.
  Store().SaveBool("ShowWarning", false);
  Store().SaveFloat("SensVal", 0.5f);
  Store().SaveString("LastReport", "Rook", "h");
  Store().SaveString("UserName", "Nadia", "Settings");

  PreferenceStore& again = Reopen();
  EXPECT_EQ(again.LoadInt("Coins", 0), 25);
  EXPECT_EQ(again.LoadInt("Banned", 0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(again.LoadInt("ReportCount", 0), std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(again.LoadBool("AccessGranted", false));
  EXPECT_FALSE(again.LoadBool("ShowWarning", true));
  EXPECT_EQ(again.LoadFloat("SensVal", 0.0f), 0.5f);
  EXPECT_EQ(again.LoadString("LastReport", "", "h"), "Rook");
  EXPECT_EQ(again.LoadString("UserName", "", "Settings"), "Nadia");
  EXPECT_FALSE(again.InMemory());
  EXPECT_TRUE(log.lines.empty());
}

TEST(PreferenceStoreFileTest, CreatesItsFolderAndOneWriteAheadLoggedDatabase) {
  TestFolder folder;
  ErrorLog log;
  // Three levels are missing, so creating just the last folder would not be enough.
  const auto directory = folder.Path() / "not" / "there" / "yet";
  {
    PreferenceStore store(OptionsFor(directory, log));
    EXPECT_EQ(store.DatabasePath(), directory / "preferences.db");
    store.SaveInt("Coins", 5);
    // Written at once: another connection sees the save while the store is still open.
    EXPECT_EQ(RunSql(store.DatabasePath(), "SELECT value FROM preferences WHERE key = 'Coins'"),
              "5");
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(directory / "preferences.db"));
  // SQLite records write-ahead logging in the file itself, so a new connection still reports it
  // after the store has closed.
  EXPECT_EQ(RunSql(directory / "preferences.db", "PRAGMA journal_mode"), "wal");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferenceStoreTest, AStoredValueThatDoesNotFitItsTypeGivesTheDefaultAndIsReported) {
  struct Case {
    // Doubles as the label and is pasted into the SQL text below, so it must not contain a single
    // quote.
    const char* key;
    const char* tamperedValue;  // SQL literal written over the saved value
    std::function<bool(PreferenceStore&)> readsDefault;
  };
  const std::vector<Case> cases = {
      {"int as text", "'12'", [](auto& s) { return s.LoadInt("int as text", -1) == -1; }},
      {"int too wide", "5000000000", [](auto& s) { return s.LoadInt("int too wide", -1) == -1; }},
      {"bool of 2", "2", [](auto& s) { return s.LoadBool("bool of 2", false) == false; }},
      {"float negative bits", "-1",
       [](auto& s) { return s.LoadFloat("float negative bits", 9.0f) == 9.0f; }},
      {"float as real", "0.5", [](auto& s) { return s.LoadFloat("float as real", 9.0f) == 9.0f; }},
      {"string as number", "7",
       [](auto& s) { return s.LoadString("string as number", "d") == "d"; }},
      {"string as null", "NULL",
       [](auto& s) { return s.LoadString("string as null", "d") == "d"; }},
  };
  // Each key is first saved properly. The UPDATE below then changes nothing but the value, leaving
  // a row whose content contradicts the type it was saved as; 5000000000, for example, is beyond
  // the int32 maximum of 2147483647.
  Store().SaveInt("int as text", 1);
  Store().SaveInt("int too wide", 1);
  Store().SaveBool("bool of 2", true);
  Store().SaveFloat("float negative bits", 1.0f);
  Store().SaveFloat("float as real", 1.0f);
  Store().SaveString("string as number", "x");
  Store().SaveString("string as null", "x");
  for (const auto& c : cases) {
    RunSql(Store().DatabasePath(), std::string("UPDATE preferences SET value = ") +
                                       c.tamperedValue + " WHERE key = '" + c.key + "'");
  }
  for (const auto& c : cases) {
    // Emptied for each case, so the single line expected below can only come from this load.
    log.lines.clear();
    EXPECT_TRUE(c.readsDefault(Store())) << c.key;
    ASSERT_EQ(log.lines.size(), 1u) << c.key;
    EXPECT_NE(log.lines[0].find(std::string("\"") + c.key + "\""), std::string::npos)
        << log.lines[0];
    // The unusable value is reported but not removed, and Exists does not judge whether it fits.
    EXPECT_TRUE(Store().Exists(c.key));
  }
}

}  // namespace
}  // namespace egress::prefs
