/*
 * Checks how text with colour tags is split into coloured runs, stripped of its tags, and escaped
 * so that typed text is drawn instead of read as a tag. One table feeds raw strings to ColourRuns
 * and compares the run list; the other builds a line with LiteralText and Colourise first, then
 * splits it the same way. The single tests cover stripping, the tag Colourise writes, the colour
 * and richText switch of a Text, and an escape placed by hand. White is the base colour handed to
 * ColourRuns, so text outside a readable tag is expected in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace egress::ui {
namespace {

constexpr Color White = Color::White();
// The red byte 03 of the tag #03FF00 is 3 of 255, about 0.012.
constexpr Color Green{3 / 255.0f, 1, 0, 1};
constexpr Color Yellow{1, 1, 0, 1};
constexpr Color Red{1, 0, 0, 1};

// One row of the run table; name becomes part of the test's name, so it has to be unique in the
// table and made of letters, digits or underscores.
struct RunsCase {
  const char* name;
  const char* text;
  std::vector<ColourRun> runs;
};

class ColourRunsTable : public ::testing::TestWithParam<RunsCase> {};

// Comparing the whole list also checks the number of runs, so an extra empty run or two unjoined
// neighbours of one colour fail the row.
TEST_P(ColourRunsTable, SplitsAsARendererDrawsIt) {
  EXPECT_EQ(ColourRuns(GetParam().text, White), GetParam().runs);
}

// Open colours nest like a stack: in Nested, the first close goes back from Yellow to Red for c,
// the second to White for d. An unreadable tag stays in the text and opens nothing, so in
// BadHexIsText its close is text too. In SameColourJoins the white tag changes no colour and the
// red pair holds no text, which leaves one run, abc. The alpha byte 80 is hexadecimal for 128.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColourRunsTable,
    ::testing::Values(
        RunsCase{"Plain", "no tags", {{"no tags", White}}}, RunsCase{"Empty", "", {}},
        RunsCase{"Announcement",
                 "<color=#03FF00>Ann</color> picked up RedKey",
                 {{"Ann", Green}, {" picked up RedKey", White}}},
        RunsCase{"TwoTags",
                 "You found <color=#FFFF00>Fuse</color> and <color=#03ff00>Key</color>!",
                 {{"You found ", White},
                  {"Fuse", Yellow},
                  {" and ", White},
                  {"Key", Green},
                  {"!", White}}},
        RunsCase{"Nested",
                 "<color=#FF0000>a<color=#FFFF00>b</color>c</color>d",
                 {{"a", Red}, {"b", Yellow}, {"c", Red}, {"d", White}}},
        RunsCase{"UnclosedColoursTheRest", "x<color=#FF0000>rest", {{"x", White}, {"rest", Red}}},
        RunsCase{"StrayCloseIsText", "a</color>b", {{"a</color>b", White}}},
        RunsCase{"BadHexIsText", "<color=#GG0000>a</color>", {{"<color=#GG0000>a</color>", White}}},
        RunsCase{"ShortHexIsText", "<color=#F00>a", {{"<color=#F00>a", White}}},
        RunsCase{"NamedColourIsText", "<color=red>a", {{"<color=red>a", White}}},
        RunsCase{"MissingBracketIsText",
                 "<color=#FF0000 a <color=#FFFF00>b",
                 {{"<color=#FF0000 a ", White}, {"b", Yellow}}},
        RunsCase{"TagAtTheVeryEnd", "a<color=", {{"a<color=", White}}},
        RunsCase{"CaseAndQuotes", "<COLOR=\"#FF0000\">a</Color>b", {{"a", Red}, {"b", White}}},
        RunsCase{"AlphaChannel", "<color=#FF000080>a", {{"a", Color{1, 0, 0, 128 / 255.0f}}}},
        RunsCase{"SameColourJoins",
                 "<color=#FFFFFF>a</color>b<color=#FF0000></color>c",
                 {{"abc", White}}},
        RunsCase{"OtherTagsStay", "<b>bold</b>", {{"<b>bold</b>", White}}}),
    [](const ::testing::TestParamInfo<RunsCase>& c) { return std::string(c.param.name); });

TEST(RichText, StripsTheColourTagsItCanRead) {
  EXPECT_EQ(StripColourTags("<color=#03FF00>Ann</color> was caught."), "Ann was caught.");
  EXPECT_EQ(StripColourTags("a</color><color=#zz>b"), "a</color><color=#zz>b");
}

// A channel is scaled to 255: 0.2 gives 51, written 33, and 0.8 gives 204, written CC. Rounding
// matters because a float product can land just under the whole number.
TEST(RichText, ColouriseWritesTheTagOfTheRoundedChannels) {
  EXPECT_EQ(Colourise(" [ Ann ]", Color{1, 0, 0}), "<color=#FF0000> [ Ann ]</color>");
  EXPECT_EQ(Colourise("x", Color{0.2f, 0.8f, 1.0f}), "<color=#33CCFF>x</color>");
  auto runs = ColourRuns(Colourise("Someone", Color{0, 0, 1}) + " : hi", White);
  // Stops the test on a wrong count, because indexing an empty list below would be undefined.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (ColourRun{"Someone", Color{0, 0, 1}}));
}

TEST(RichText, ATextUsesItsOwnColourAndCanTurnTagsOff) {
  Text text;
  text.color = Yellow;
  text.text = "<color=#FF0000>a</color>b";
  EXPECT_THAT(text.ColourRuns(),
              ::testing::ElementsAre(ColourRun{"a", Red}, ColourRun{"b", Yellow}));
  EXPECT_EQ(text.PlainText(), "ab");
  // With tags off the same string is one run in the text's own colour, tags included.
  text.richText = false;
  EXPECT_THAT(text.ColourRuns(), ::testing::ElementsAre(ColourRun{text.text, Yellow}));
  EXPECT_EQ(text.PlainText(), text.text);
}

// Untrusted text inside an announcement: whatever a peer puts in its name stays in the
// green of the name, drawn as it was typed, and the rest of the line keeps its colour.
struct LiteralCase {
  const char* name;
  const char* untrusted;
  const char* drawn;  // what the renderer shows of it
};

class LiteralTextTable : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralTextTable, IsDrawnAsItStandsInsideTags) {
  const LiteralCase& c = GetParam();
  // The words after the name show whether its colour leaked or ended early: a working close tag in
  // ClosesTheName would end the green before its time.
  std::string line = Colourise(LiteralText(c.untrusted), Green) + " took the key";
  EXPECT_THAT(ColourRuns(line, White),
              ::testing::ElementsAre(ColourRun{c.drawn, Green}, ColourRun{" took the key", White}));
  // Stripping also has to take out whatever LiteralText put in, so the result is compared with the
  // drawn text.
  EXPECT_EQ(StripColourTags(LiteralText(c.untrusted)), c.drawn);
}

// In TagInsideATag, taking out the inner tag would join the outer pieces into a readable one, so
// both have to stay text. Each byte of a broken UTF-8 sequence is expected as its own replacement
// character: the three bytes left at the end of CutSequenceAtEnd give three.
INSTANTIATE_TEST_SUITE_P(
    Names, LiteralTextTable,
    ::testing::Values(LiteralCase{"Plain", "Ann", "Ann"},
                      LiteralCase{"NamedColour", "<color=red>x", "<color=red>x"},
                      LiteralCase{"ReadableColour", "<color=#FF0000>x", "<color=#FF0000>x"},
                      LiteralCase{"ClosesTheName", "x</color>", "x</color>"},
                      LiteralCase{"Nested", "<color=#FF0000>a<color=#FFFF00>b</color>c</color>",
                                  "<color=#FF0000>a<color=#FFFF00>b</color>c</color>"},
                      LiteralCase{"TagInsideATag", "<col<color=#FF0000>or=#00FF00>x",
                                  "<col<color=#FF0000>or=#00FF00>x"},
                      LiteralCase{"Unterminated", "<color=#FF0000", "<color=#FF0000"},
                      LiteralCase{"UnterminatedAtEnd", "a<color=", "a<color="},
                      LiteralCase{"LoneBrackets", "<<>>", "<<>>"},
                      LiteralCase{"AnEscapeTyped", "<\xE2\x80\x8B/color>", "<\xE2\x80\x8B/color>"},
                      LiteralCase{"Utf8Letters", "Zo\xC3\xAB \xF0\x9F\x99\x82<b>",
                                  "Zo\xC3\xAB \xF0\x9F\x99\x82<b>"},
                      LiteralCase{"BrokenUtf8", "a\xC3(\xFF", "a\xEF\xBF\xBD(\xEF\xBF\xBD"},
                      LiteralCase{"CutSequenceAtEnd", "ok\xF0\x9F\x99",
                                  "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<LiteralCase>& c) { return std::string(c.param.name); });

// The two tags differ in the escape after the bracket: the first is drawn as text without its
// escape, the second still turns c red.
TEST(RichText, AnEscapedBracketIsAPlainBracketNextToRealTags) {
  std::string text = std::string("a<") + std::string(TagEscape) + "color=#FF0000>b<color=#FF0000>c";
  EXPECT_THAT(ColourRuns(text, White),
              ::testing::ElementsAre(ColourRun{"a<color=#FF0000>b", White}, ColourRun{"c", Red}));
  EXPECT_EQ(LiteralText("no brackets"), "no brackets");
}

}  // namespace
}  // namespace egress::ui
