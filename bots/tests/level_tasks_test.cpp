// What a bot reads off the screen to know what the level wants: the announcements of
// pick-ups with their counts, and the digits the code displays show.
#include <gtest/gtest.h>

#include "bots/BotLevelTasks.h"

namespace egress::bots {
namespace {

TEST(ReadingTheScreen, AnnouncementsOfPickUpsGiveTheKindAndTheCount) {
  struct Case {
    const char* line;
    const char* kind;  // nullptr: no pick-up
    int count;
  };
  const Case cases[] = {
      {"<color=#03FF00>bot1</color> picked up Fuse X2", "Fuse", 2},
      {"<color=#03FF00>bot2</color> picked up Toy X4", "Toy", 4},
      {"<color=#03FF00>bot1</color> picked up CrowBar", "CrowBar", 1},
      {"<color=#03FF00>bot1</color> picked up IronKey", "IronKey", 1},
      // A nickname that reads like an announcement is still only the name.
      {"<color=#03FF00>picked up X9</color> picked up Fuel", "Fuel", 1},
      {"<color=#03FF00>bot3</color> picked up Fuse X", "Fuse X", 1},
      {"<color=#03FF00>bot3</color> picked up ", nullptr, 0},
      {"<color=#03FF00>bot1</color> has started the generator ", nullptr, 0},
      {"You picked up <color=#FFFF00>23</color> coins", nullptr, 0},
      {"Exit has been found!", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto pickUp = BotLevelTasks::PickUpOf(c.line);
    if (c.kind == nullptr) {
      EXPECT_FALSE(pickUp.has_value());
      continue;
    }
    ASSERT_TRUE(pickUp.has_value());
    EXPECT_EQ(pickUp->first, c.kind);
    EXPECT_EQ(pickUp->second, c.count);
  }
}

TEST(ReadingTheScreen, ACodeDisplayShowsOneDigitOrNothingToRead) {
  struct Case {
    const char* shown;
    char digit;  // 0: nothing to read
  };
  const Case cases[] = {{"7", '7'}, {"0", '0'}, {" 4\n", '4'}, {"", 0},   {"  ", 0},
                        {"12", 0},  {"x", 0},   {"-", 0},      {"4 0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.shown + "\"");
    auto digit = BotLevelTasks::DigitOf(c.shown);
    if (c.digit == 0)
      EXPECT_FALSE(digit.has_value());
    else
      EXPECT_EQ(digit, c.digit);
  }
}

}  // namespace
}  // namespace egress::bots
