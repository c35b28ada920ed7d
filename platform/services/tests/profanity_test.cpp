/*
 * Checks a word filter that splits text into lower-case words and looks for listed words or
 * phrases as whole words in sequence. The fixture loads the module's own list; one test writes a
 * small list to check how the file is read, and the last looks at the splitting alone.
 */
#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/services/ProfanityFilter.h"

namespace egress {
namespace {

// The filter with the module's own default list, as the game uses it.
class ProfanityTest : public ::testing::Test {
 protected:
  ProfanityTest() : filter(log) {
    log.StartCapture();
    // The result is kept in a field because GoogleTest's ASSERT macros cannot be used in a
    // constructor. The field's initial false is set before this body runs, so it does not
    // overwrite the result.
    loaded = filter.Load(std::string(EGRESS_SOURCE_DIR) + "/platform/services/data/profanity.txt");
  }
  Log log;
  WordListProfanityFilter filter;
  bool loaded = false;
};

struct Text {
  const char* text;
  bool profane;
};

void PrintTo(const Text& t, std::ostream* out) {
  *out << '"' << t.text << '"';
}

// The parameter interface is added on top of ProfanityTest, which is also used without parameters
// by a TEST_F.
class WholeWords : public ProfanityTest, public ::testing::WithParamInterface<Text> {};

TEST_P(WholeWords, MatchInAnyCaseButNeverInsideAnotherWord) {
  // With no list loaded, each case that expects no match would pass without testing anything.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(filter.ContainsProfanity(GetParam().text), GetParam().profane);
}

// Digits and underscores separate words, so "ass99" holds the word "ass", while "assassin" is one
// different word. A phrase needs all its words: "son of a gun" does not match.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeWords,
    ::testing::Values(
        // Must match: the word alone, in any case, between any separators.
        Text{"shit", true}, Text{"SHIT", true}, Text{"Shit happens", true},
        Text{"what the fuck?", true}, Text{"you_ass", true}, Text{"ASS!", true},
        Text{"a.bitch.b", true}, Text{"hello\tcunt", true}, Text{"ass99", true},
        Text{"99Bastard", true}, Text{"son of a bitch", true}, Text{"Son  Of A   Bitch", true},
        Text{"(whore)", true},
        // Must not match: the word inside another, split up, or absent.
        Text{"Scunthorpe", false}, Text{"classic", false}, Text{"assassin", false},
        Text{"passage", false}, Text{"cocktail", false}, Text{"shitake", false},
        Text{"Dickens", false}, Text{"bass", false}, Text{"Hello there", false},
        Text{"sh it", false}, Text{"a$$", false}, Text{"", false}, Text{"   ", false},
        Text{"Straße", false}, Text{"son of a gun", false}));

TEST_F(ProfanityTest, ExtraWordsAndPhrasesCountOnlyWhereGiven) {
  std::vector<std::string> extra = {"noob", "bad guy"};
  EXPECT_FALSE(filter.ContainsProfanity("You NOOB"));
  // Extra words hold for this one call and are not added to the filter.
  EXPECT_TRUE(filter.ContainsProfanity("You NOOB", extra));
  EXPECT_TRUE(filter.ContainsProfanity("a Bad   guy!", extra));
  // A phrase is compared word by word, so any run of spaces between its words matches but none at
  // all does not.
  EXPECT_FALSE(filter.ContainsProfanity("badguy", extra));
  EXPECT_FALSE(filter.ContainsProfanity("noobs", extra));
}

TEST(ProfanityList, SkipsCommentsAndBlankLinesAndAMissingListSaysSo) {
  testing::TempDir dir;
  Log log;
  log.StartCapture();
  WordListProfanityFilter filter(log);
  ASSERT_TRUE(filter.Load(dir.Write("words.txt", "# hello world\n\n  \r\nDarn\r\n  heck it\n")));
  // Left are "darn" and "heck it": the comment, the empty line and the one with only spaces and a
  // carriage return are skipped, and a phrase counts once.
  EXPECT_EQ(filter.wordCount(), 2u);
  EXPECT_FALSE(filter.ContainsProfanity("hello world"));
  EXPECT_TRUE(filter.ContainsProfanity("darn"));
  EXPECT_TRUE(filter.ContainsProfanity("oh HECK IT"));
  EXPECT_FALSE(filter.ContainsProfanity("heck"));

  EXPECT_FALSE(filter.Load("/nonexistent/profanity.txt"));
  EXPECT_TRUE(log.Contains("cannot read the word list /nonexistent/profanity.txt"));
}

TEST(ProfanityWords, AreRunsOfLettersInLowerCase) {
  // Letters outside ASCII belong to a word but keep their case, so "Ünï" comes back whole and
  // unchanged.
  EXPECT_EQ(WordListProfanityFilter::Words("Hi, THERE_you2me  Ünï"),
            (std::vector<std::string>{"hi", "there", "you", "me", "Ünï"}));
}

}  // namespace
}  // namespace egress
