/*
 * Checks how a table of terms is loaded from JSON and read in the current language. A lookup tries
 * that language, then the first one listed, and at last gives back the term itself. Bad entries
 * are dropped one by one with a log line each, so the rest of the file still counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/services/Localization.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class LocalizationTest : public ::testing::Test {
 protected:
  LocalizationTest() : table(log) { log.StartCapture(); }
  TempDir dir;
  Log log;
  TableLocalization table;
};

TEST_F(LocalizationTest, TermsReadInTheCurrentLanguageWithTheFirstAsFallback) {
  ASSERT_TRUE(table.Load(dir.Write("localization.json", R"({
    "languages": ["English", "Thai"],
    "terms": {"PlayTogether": {"English": "Play together!", "Thai": "เล่นด้วยกัน!"},
              "EasyDesc": {"English": "Easy"}}})")));
  // A term without a Thai text is allowed, so loading it logs nothing.
  EXPECT_TRUE(log.Captured().empty());
  EXPECT_EQ(table.currentLanguage(), "English");
  EXPECT_THAT(table.languages(), ElementsAre("English", "Thai"));
  EXPECT_EQ(table.Get("PlayTogether"), "Play together!");
  ASSERT_TRUE(table.SetLanguage("Thai"));
  EXPECT_EQ(table.Get("PlayTogether"), "เล่นด้วยกัน!");
  EXPECT_EQ(table.Get("EasyDesc"), "Easy") << "no Thai text: the English one";
  EXPECT_EQ(table.Get("Tap on Beds to hide from enemies"), "Tap on Beds to hide from enemies");
  // A refused language leaves the current one in place.
  EXPECT_FALSE(table.SetLanguage("Klingon"));
  EXPECT_EQ(table.currentLanguage(), "Thai");
}

TEST_F(LocalizationTest, BrokenEntriesAreLeftOutAndNamed) {
  // Load still succeeds with bad entries inside.
  ASSERT_TRUE(table.Load(dir.Write("localization.json", R"({
    "languages": ["English", 7],
    "terms": {"A": {"English": "a", "French": "le a"}, "B": {"English": 2}, "C": "c",
              "D": {"English": "d"}}})")));
  // Only the French text of A is dropped; its English one stays.
  EXPECT_EQ(table.Get("A"), "a");
  // B loses its only text, so the lookup falls through to the term.
  EXPECT_EQ(table.Get("B"), "B");
  EXPECT_EQ(table.Get("C"), "C");
  EXPECT_EQ(table.Get("D"), "d");
  std::vector<std::string> lines = log.Captured();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], HasSubstr("a language must be a name"));
  EXPECT_THAT(lines[1], HasSubstr("localization.json: term 'A': 'French' is not in"));
  EXPECT_THAT(lines[2], HasSubstr("term 'B': the English text is not a string"));
  EXPECT_THAT(lines[3], HasSubstr("term 'C': expected {language: text}"));
}

TEST_F(LocalizationTest, AFileOfTheWrongShapeOrNoFileKeepsTheTableAsItWas) {
  // Added first so that a failed load has something to lose.
  table.Add("Hello", "English", "Hi");
  // The result tells whether the file could be read, not whether its shape was right: true here,
  // false for the absent file.
  EXPECT_TRUE(table.Load(dir.Write("bad.json", R"(["English"])")));
  EXPECT_THAT(log.Captured(), ElementsAre(HasSubstr("bad.json: expected {\"languages\"")));
  EXPECT_FALSE(table.Load(dir.path() / "absent.json"));
  EXPECT_EQ(table.Get("Hello"), "Hi");
}

}  // namespace
}  // namespace egress::testing
