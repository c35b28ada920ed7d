#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace egress::ui {
namespace {

constexpr Color White = Color::White();
constexpr Color Green{3 / 255.0f, 1, 0, 1};
constexpr Color Yellow{1, 1, 0, 1};
constexpr Color Red{1, 0, 0, 1};

struct RunsCase {
  const char* name;
  const char* text;
  std::vector<ColourRun> runs;
};

class ColourRunsTable : public ::testing::TestWithParam<RunsCase> {};

TEST_P(ColourRunsTable, SplitsAsARendererDrawsIt) {
  EXPECT_EQ(ColourRuns(GetParam().text, White), GetParam().runs);
}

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

TEST(RichText, ColouriseWritesTheTagOfTheRoundedChannels) {
  EXPECT_EQ(Colourise(" [ Ann ]", Color{1, 0, 0}), "<color=#FF0000> [ Ann ]</color>");
  EXPECT_EQ(Colourise("x", Color{0.2f, 0.8f, 1.0f}), "<color=#33CCFF>x</color>");
  auto runs = ColourRuns(Colourise("Someone", Color{0, 0, 1}) + " : hi", White);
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
  text.richText = false;
  EXPECT_THAT(text.ColourRuns(), ::testing::ElementsAre(ColourRun{text.text, Yellow}));
  EXPECT_EQ(text.PlainText(), text.text);
}

}  // namespace
}  // namespace egress::ui
