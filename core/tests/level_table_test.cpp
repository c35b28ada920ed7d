/*
 * Checks how LevelTable turns its JSON into answers about levels and how it refuses a table whose
 * parts disagree. A small made-up table covers the lookups, and edited copies of it each bring in
 * a fault that has to be reported with its place. The game's own levels.json is then read and held
 * to the rules that play depends on. Parse takes text, Read takes a path, and Of reads the table
 * from a device's levels folder on first use and keeps it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/LevelTable.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Taken from the source tree and not from a copy, so an edit of the real table is checked by the
// next test run.
const std::filesystem::path GameTable =
    std::filesystem::path(EGRESS_SOURCE_DIR) / "levels" / "levels.json";

// A small table in which every part refers to another: exits by a drawn property, a
// spawn area picked by one, a keypad's code, an unbuilt level number, a menu.
constexpr const char* Small = R"({"format": 1,
  "drawnProperties": [{"key": "Code", "min": 100, "max": 998},
                      {"key": "ExitA", "min": 0, "max": 1},
                      {"key": "ExitB", "min": 1, "max": 3}],
  "levelNumbers": [{"number": 0, "scene": "Office"}, {"number": 1, "scene": "Halls"},
                   {"number": 2, "scene": "Nowhere", "unbuilt": true},
                   {"number": 3, "scene": "Rooms"}],
  "otherLevelNumbers": "Rooms",
  "menu": [{"number": 1, "caption": "Halls"}, {"number": 3, "caption": "Rooms"},
           {"number": 0, "caption": "Office"}],
  "scenes": [
    {"buildIndex": 0, "scene": "Menu", "kind": "menu"},
    {"buildIndex": 1, "scene": "Rooms", "kind": "level",
     "exits": {"property": "ExitA", "count": 2},
     "spawnAreas": {"count": 2, "property": "ExitA"}, "enemies": ["Bacteria"], "next": "Halls"},
    {"buildIndex": 2, "scene": "Halls", "kind": "level",
     "exits": {"property": "ExitB", "count": 4},
     "spawnAreas": {"count": 1}, "enemies": [], "next": "Office"},
    {"buildIndex": 3, "scene": "Office", "kind": "level",
     "end": {"object": "Marks/Keypad", "passCode": "Code"},
     "spawnAreas": {"count": 1}, "enemies": ["SkinStealer"], "next": "Rooms"}
  ]})";

// A broken table may report several problems; joined into one text, a single substring search
// finds the expected one wherever it stands.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += line + "\n";
  return out;
}

// A table text with one piece of it replaced; the small table by default.
std::string With(std::string text, const std::string& piece, const std::string& replacement) {
  // Only the first match is replaced, so a piece must carry enough of its surroundings to be
  // unique or to come first. A piece that is not there fails the test, since the case would
  // otherwise check the unchanged table; the text is then returned as it was, because replace
  // would throw at npos.
  size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << "the fixture has no " << piece;
  if (at != std::string::npos) text.replace(at, piece.size(), replacement);
  return text;
}
std::string SmallWith(const std::string& piece, const std::string& replacement) {
  return With(Small, piece, replacement);
}

TEST(LevelTable, TheSmallTableAnswersEveryQuestion) {
  LevelTable t = LevelTable::Parse(Small, "small.json");
  // The message is built only when the check fails, so front() is not called on the empty list of
  // a good table.
  ASSERT_TRUE(t.ok()) << t.problems().front();
  EXPECT_EQ(t.SceneForLevel(1), "Halls");
  // Number 2 is marked unbuilt: it still gives its scene name, although that scene has no row.
  EXPECT_EQ(t.SceneForLevel(2), "Nowhere");
  // Neither 40 nor -1 is listed, so both fall to "otherLevelNumbers", which is Rooms.
  EXPECT_EQ(t.SceneForLevel(40), "Rooms");
  EXPECT_EQ(t.SceneForLevel(-1), "Rooms");
  EXPECT_EQ(t.LevelNumberOf("Rooms", 40), 40) << "a number already playing it is kept";
  // Number 1 plays Halls and so cannot be kept for Rooms; the listed number 3 is returned. The
  // menu on the next line is played by no number and gives -1.
  EXPECT_EQ(t.LevelNumberOf("Rooms", 1), 3);
  EXPECT_EQ(t.LevelNumberOf("Menu", 1), -1);
  const LevelRow* office = t.Find("Office");
  ASSERT_NE(office, nullptr);
  EXPECT_EQ(office->passCode, "Code");
  EXPECT_EQ(office->endObject, "Marks/Keypad");
  // Office is left at its keypad, so it has an end object and no exits.
  EXPECT_EQ(office->exits, 0);
  // Office names Rooms as its next level, and Rooms has build index 1.
  EXPECT_EQ(t.NextBuildIndex(*office), 1);
  ASSERT_NE(t.AtBuildIndex(1), nullptr);
  EXPECT_EQ(t.AtBuildIndex(1)->spawnAreaProperty, "ExitA");
  EXPECT_EQ(t.AtBuildIndex(9), nullptr);
  EXPECT_EQ(t.menu().front().caption, "Halls");
  EXPECT_EQ(t.tutorial(), "") << "a table may name no tutorial";
}

// The rules the game has always played by, now read from the file: if an edit of the
// table breaks one, the game plays differently.
TEST(LevelTable, TheGamesTableHoldsTheLevelRules) {
  LevelTable t = LevelTable::Read(GameTable);
  ASSERT_TRUE(t.ok()) << t.problems().front();
  // The position in the list is the level number, so KittysHouse is number 6.
  const char* byNumber[] = {"AbandonedOffice", "CaveSystem", "ElectricalStation", "LevelFun",
                            "Level!",          "Poolrooms",  "KittysHouse",       "LevelEnd"};
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(t.SceneForLevel(n), byNumber[n]) << n;
  EXPECT_EQ(t.SceneForLevel(8), "9223372036854775807");
  EXPECT_EQ(t.Find("9223372036854775807"), nullptr) << "level 8 names no scene of the build";
  EXPECT_EQ(t.SceneForLevel(9), "Level0");
  EXPECT_EQ(t.SceneForLevel(-3), "Level0");
  // Number 5 plays Poolrooms, so it is not kept; 9 is returned, a number that plays Level0.
  EXPECT_EQ(t.LevelNumberOf("Level0", 5), 9);
  // The exit of the level at build index 2 is picked by "ExitLevel1" among 22 entries, at 6
  // by "ExitLevelPoolRooms" among 3, elsewhere by "ExitLevel0" among 2.
  for (const LevelRow& row : t.rows()) {
    // Rows without an exit property, such as the menu and the levels left at an end object, have
    // no exit count to compare.
    if (row.exitProperty.empty()) continue;
    const char* key = row.buildIndex == 2   ? "ExitLevel1"
                      : row.buildIndex == 6 ? "ExitLevelPoolRooms"
                                            : "ExitLevel0";
    EXPECT_EQ(row.exitProperty, key) << row.scene;
    EXPECT_EQ(row.exits, row.buildIndex == 2 ? 22 : row.buildIndex == 6 ? 3 : 2) << row.scene;
  }
  ASSERT_NE(t.Find("AbandonedOffice"), nullptr);
  EXPECT_EQ(t.Find("AbandonedOffice")->passCode, "OfficeCode");
  EXPECT_EQ(t.Find("LevelEnd")->passCode, "EndCode");
  // The chain of next levels is a loop: LevelEnd leads back to build index 1 and does not run past
  // the last row.
  EXPECT_EQ(t.NextBuildIndex(*t.Find("LevelEnd")), 1) << "after the last level comes Level0";
  EXPECT_EQ(t.NextBuildIndex(*t.Find("Poolrooms")), 7);
  EXPECT_EQ(t.Find("Level0")->spawnAreaProperty, "ExitLevel0");
  EXPECT_EQ(t.Find("Level0")->spawnAreas, 2);
  EXPECT_EQ(t.Find("Poolrooms")->spawnAreaProperty, "");
  EXPECT_EQ(t.tutorial(), "Tutorial") << "the start menu's tutorial offer plays it";
  EXPECT_EQ(t.LevelNumberOf("Tutorial"), -1) << "no level number does";
  const DrawnProperty* exit1 = t.Drawn("ExitLevel1");
  ASSERT_NE(exit1, nullptr);
  // The highest draw is 21 and exits are counted from 0, which is why the level at build index 2
  // needs 22 entries. Entry 0 exists but is never drawn.
  EXPECT_EQ(exit1->min, 1);
  EXPECT_EQ(exit1->max, 21);
  std::vector<std::string> order;
  for (const DrawnProperty& p : t.drawnProperties())
    order.push_back(p.key);
  // ElementsAre compares the order too, so moving an entry in the file fails here even if its
  // range is unchanged.
  EXPECT_THAT(order, ElementsAre("EndCode", "OfficeCode", "ExitLevel0", "ExitLevel1",
                                 "ExitLevelPoolRooms"));
}

TEST(LevelTable, ATableThatContradictsItselfIsRefusedWithWhatIsWrong) {
  // Each case edits the good table and names a part of the problem it must cause. For example,
  // ExitB draws 1 to 3, so with "count" 3 the draw of 3 would have no exit, and the message asks
  // for 4. Problems carry the index of the row in the file: in the case with two edits, row 1
  // loses its "kind" and cannot be read, yet the fault in the row after it is still reported at
  // scenes[2].
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  } cases[] = {
      {"a newer format", SmallWith(R"("format": 1)", R"("format": 2)"),
       "small.json: format 2 is newer than this build reads (up to 1)"},
      {"one exit too few", SmallWith(R"("ExitB", "count": 4)", R"("ExitB", "count": 3)"),
       "scenes[2].exits: \"ExitB\" opens exit 1..3, so the level needs 4 exits, not 3"},
      {"an exit property no room holds",
       SmallWith(R"("property": "ExitB")", R"("property": "ExitC")"),
       "scenes[2].exits.property: \"ExitC\" is not among the drawnProperties"},
      {"a spawn area the property never picks",
       SmallWith(R"("count": 2, "property": "ExitA")", R"("count": 3, "property": "ExitA")"),
       "scenes[1].spawnAreas: \"ExitA\" picks spawn area 0..1, but the level has 3"},
      {"a code no room holds", SmallWith(R"("passCode": "Code")", R"("passCode": "Pin")"),
       "scenes[3].end.passCode: \"Pin\" is not among the drawnProperties"},
      {"exits and an end",
       SmallWith(R"("end": {)", R"("exits": {"property": "ExitA", "count": 2}, "end": {)"),
       "scenes[3]: a level is left either through \"exits\" or at an \"end\" object"},
      {"a next level with no row", SmallWith(R"("next": "Office")", R"("next": "Attic")"),
       "scenes[2].next: \"Attic\" has no row"},
      {"a level number of no row",
       SmallWith(R"("number": 1, "scene": "Halls")", R"("number": 1, "scene": "Hall")"),
       "levelNumbers[1].scene: \"Hall\" has no level row"},
      {"an unbuilt scene with a row",
       SmallWith(R"("Nowhere", "unbuilt": true)", R"("Office", "unbuilt": true)"),
       "levelNumbers[2]: \"Office\" is marked unbuilt but has a row"},
      {"a button for the unbuilt number",
       SmallWith(R"("number": 3, "caption")", R"("number": 2, "caption")"),
       "menu[1]: the button passes level number 2, which plays \"Nowhere\", a scene with no level "
       "row"},
      {"rows out of build order", SmallWith(R"("buildIndex": 2)", R"("buildIndex": 5)"),
       "scenes[2]: build index 5 in place 2; the rows list the build list in order from 0"},
      {"a fault named at its own row after a row that could not be read",
       With(SmallWith(R"("scene": "Rooms", "kind": "level",)", R"("scene": "Rooms",)"),
            R"("next": "Office")", R"("next": "Attic")"),
       "scenes[2].next: \"Attic\" has no row"},
      {"a scene twice", SmallWith(R"("scene": "Halls", "kind")", R"("scene": "Rooms", "kind")"),
       "scenes[2]: \"Rooms\" has two rows"},
      {"no start menu", SmallWith(R"("kind": "menu")", R"("kind": "level")"),
       "scenes[0]: a level is left either through"},
      {"an unknown kind", SmallWith(R"("kind": "menu")", R"("kind": "lobby")"),
       "scenes[0].kind: expected \"menu\" or \"level\", not \"lobby\""},
      {"a misspelt key", SmallWith(R"("enemies": [])", R"("enemy": [])"),
       "scenes[2]: unknown key \"enemy\""},
      {"a tutorial of no level row",
       SmallWith(R"("otherLevelNumbers": "Rooms",)",
                 R"("otherLevelNumbers": "Rooms", "tutorial": "Menu",)"),
       "tutorial: \"Menu\" has no level row"},
      {"a drawn range upside down", SmallWith(R"("min": 1, "max": 3)", R"("min": 3, "max": 1)"),
       "drawnProperties[2]: \"min\" 3 is above \"max\" 1"},
  };
  for (const Case& c : cases) {
    LevelTable t = LevelTable::Parse(c.text, "small.json");
    // An assertion, not an expectation: the checks after it only make sense for a refused table.
    ASSERT_FALSE(t.ok()) << c.what;
    EXPECT_THAT(Lines(t.problems()), HasSubstr(c.problem)) << c.what;
    // One fault empties the whole table, so even level 1, which most of these edits do not touch,
    // gives no scene.
    EXPECT_TRUE(t.rows().empty()) << c.what << ": nothing plays on half a table";
    EXPECT_EQ(t.SceneForLevel(1), "") << c.what;
  }
}

TEST(LevelTable, ADeviceWithoutATableSaysSoAndPlaysNoLevel) {
  testing::TempDir dir;
  App app(testing::TestOptions(dir));
  // Capture starts before the first call of Of, because the failed read is logged during that
  // call.
  app.log().StartCapture();
  const LevelTable& t = LevelTable::Of(app);
  EXPECT_TRUE(t.rows().empty());
  EXPECT_EQ(t.SceneForLevel(3), "");
  EXPECT_TRUE(app.log().Contains("levels.json: cannot be read"));
  // The same address shows that the empty table is kept as well; a failed read is not tried again
  // on the next call.
  EXPECT_EQ(&LevelTable::Of(app), &t) << "read once";
}

TEST(LevelTable, ADeviceReadsTheTableOfItsLevelsFolder) {
  testing::TempDir dir;
  dir.Write("levels/levels.json", Small);
  App app(testing::TestOptions(dir));
  // The small table calls level 0 Office while the game's own calls it AbandonedOffice, so the
  // answer shows which file was read.
  EXPECT_EQ(LevelTable::Of(app).SceneForLevel(0), "Office");
}

}  // namespace
}  // namespace egress::core
