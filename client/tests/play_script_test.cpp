/*
 * Checks a play script from its text to its effects. ParseScript turns the text into steps, or
 * into an error that begins with the file name and line; ScriptRunner then carries the steps out
 * as Advance is called with a rising time. The runner reaches the game through ScriptHands,
 * replaced here by a fake that answers from plain fields and logs its actions. A test sets those
 * fields, runs frames, then compares the log and the runner's failure with what the script should
 * have caused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/PlayScript.h"

namespace egress::client {
namespace {

using K = ScriptStep::Kind;
using ::testing::HasSubstr;

TEST(PlayScript, ReadsEveryStep) {
  const ParsedScript s = ParseScript(
      "# into the level\n"
      "waitfor \"Play offline\" 10\n"
      "click \"Play offline\"   # the offline start\n"
      "\n"
      "waitscene Level0\n"
      "waitlevel 30\n"
      "hold W 1.5\n"
      "press Escape\n"
      "tap\n"
      "tap 0.25 0.75\n"
      "look -200 40\n"
      "wait 0.5\n"
      "screenshot paused\n"
      "screenshot\n"
      "spawnmonster\n"
      "spawnmonster 6.5 SkinStealer\n"
      "waitmonster 8\n"
      "quit\n",
      "play.txt");
  ASSERT_EQ(s.error, "");
  struct Want {
    K kind;
    std::string text;
    // Carries the step's one number, whatever its unit: seconds for waits and holds, metres ahead
    // for spawnmonster. Left out, it falls back to a default, 60 for waitscene and 4 for
    // spawnmonster.
    double seconds;
    int line;
  };
  const Want want[] = {{K::WaitFor, "Play offline", 10, 2},
                       {K::Click, "Play offline", 0, 3},
                       {K::WaitScene, "Level0", 60, 5},
                       {K::WaitLevel, "", 30, 6},
                       {K::Hold, "", 1.5, 7},
                       {K::Press, "", 0, 8},
                       {K::Tap, "", 0, 9},
                       {K::Tap, "", 0, 10},
                       {K::Look, "", 0, 11},
                       {K::Wait, "", 0.5, 12},
                       {K::Screenshot, "paused", 0, 13},
                       {K::Screenshot, "", 0, 14},
                       {K::SpawnMonster, "", 4, 15},
                       {K::SpawnMonster, "SkinStealer", 6.5, 16},
                       {K::WaitMonster, "", 8, 17},
                       {K::Quit, "", 0, 18}};
  // Fatal on a mismatch, since the loop and the checks after it index steps by the positions in
  // this table.
  ASSERT_EQ(s.steps.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.steps[i].kind, want[i].kind);
    EXPECT_EQ(s.steps[i].text, want[i].text);
    EXPECT_DOUBLE_EQ(s.steps[i].seconds, want[i].seconds);
    EXPECT_EQ(s.steps[i].line, want[i].line);
  }
  // Keys and points matter to a few kinds, so they are checked outside the table. Indexes are
  // zero-based: steps[4] is "hold W 1.5".
  EXPECT_EQ(s.steps[4].key, input::KeyCode::W);
  EXPECT_EQ(s.steps[5].key, input::KeyCode::Escape);
  // A tap without numbers lands in the middle of the screen.
  EXPECT_EQ(s.steps[6].point, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(s.steps[7].point, (Vector2{0.25f, 0.75f}));
  // Look takes pixels, not fractions, so values beyond 1 and below 0 are valid here though tap
  // refuses 2.
  EXPECT_EQ(s.steps[8].point, (Vector2{-200, 40}));
}

// Each script has one bad line. The cases cover missing, extra, non-numeric and out-of-range
// arguments; "wait 1" before "wait nan" shows that the error names the bad line, 2, and not the
// first. Unquoted, Play offline is two words, so click refuses it.
TEST(PlayScript, NamesTheLineAndWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"wait", "play.txt:1: wait takes a number of seconds"},
      {"wait soon", "play.txt:1: wait takes a number of seconds"},
      {"wait -1", "play.txt:1: wait takes a number of seconds"},
      {"wait 1\nwait nan", "play.txt:2: wait takes"},
      {"click", "play.txt:1: click takes the name of one UI element"},
      {"click Play offline", "play.txt:1: click takes the name of one UI element"},
      {"click \"Play offline", "play.txt:1: a double quote is not closed"},
      {"hold W", "play.txt:1: hold takes a key and seconds"},
      {"hold Wasd 1", "play.txt:1: hold takes a key and seconds"},
      {"press", "play.txt:1: press takes a key"},
      {"press None", "play.txt:1: press takes a key"},
      {"tap 2 0.5", "play.txt:1: tap takes nothing, or fractions of the screen"},
      {"tap 0.5", "play.txt:1: tap takes nothing, or fractions"},
      {"look 10", "play.txt:1: look takes pixels across and up"},
      {"waitscene", "play.txt:1: waitscene takes a scene"},
      {"waitlevel soon", "play.txt:1: waitlevel takes at most seconds"},
      {"screenshot a b", "play.txt:1: screenshot takes at most a mark"},
      {"quit now", "play.txt:1: quit takes nothing"},
      {"spawnmonster Bacteria", "play.txt:1: spawnmonster takes at most metres ahead and a"},
      {"spawnmonster 0", "play.txt:1: spawnmonster takes at most metres ahead"},
      {"spawnmonster 4 Bacteria 2", "play.txt:1: spawnmonster takes at most metres ahead"},
      {"waitmonster soon", "play.txt:1: waitmonster takes at most seconds"},
      {"jump 3", "play.txt:1: unknown step \"jump\""},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const ParsedScript s = ParseScript(text, "play.txt");
    // A substring is enough, which lets several cases give just the start of a long message.
    EXPECT_THAT(s.error, HasSubstr(error));
    EXPECT_TRUE(s.steps.empty() || !s.error.empty());
  }
}

// Hands that write down what the script did, frame by frame.
class Hands : public ScriptHands {
 public:
  // Grows in call order and is not cleared between runs, so a comparison with the whole log covers
  // everything since the test began.
  std::vector<std::string> log;
  // Tests change this and the fields below between runs to play the part of the game moving on.
  std::string scene = "StartMenu";
  bool inLevel = false;
  std::vector<std::string> shown{"Play offline"};
  bool monsterInView = false;
  std::string cannotSpawn;  // why SpawnMonster fails; empty: it brings one in

  // A refused click logs nothing and fills error, whose text the runner is expected to pass on in
  // its failure.
  bool Click(const std::string& name, std::string& error) override {
    if (std::find(shown.begin(), shown.end(), name) == shown.end()) {
      error = "no UI element \"" + name + "\" is shown";
      return false;
    }
    log.push_back("click " + name);
    return true;
  }
  bool Shown(const std::string& name) override {
    return std::find(shown.begin(), shown.end(), name) != shown.end();
  }
  void KeyDown(input::KeyCode key) override { log.push_back("down " + Name(key)); }
  void KeyUp(input::KeyCode key) override { log.push_back("up " + Name(key)); }
  // The point is dropped; the log shows just that a tap happened.
  void Tap(Vector2) override { log.push_back("tap"); }
  void Look(Vector2) override { log.push_back("look"); }
  std::string ActiveScene() override { return scene; }
  bool InLevel() override { return inLevel; }
  bool SpawnMonster(float metres, const std::string& templateName, std::string& error) override {
    // Assigned on success too, so text left over from an earlier call cannot turn this one into a
    // failure. The metres are cut to a whole number below, so 3 is logged as "3" and not
    // "3.000000".
    error = cannotSpawn;
    if (error.empty())
      log.push_back("spawn " + std::to_string(static_cast<int>(metres)) + " " + templateName);
    return error.empty();
  }
  bool MonsterInView() override { return monsterInView; }
  void Screenshot(const std::string& mark) override { log.push_back("screenshot " + mark); }

 private:
  static std::string Name(input::KeyCode key) { return std::string(input::KeyCodeName(key)); }
};

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one.
std::vector<ScriptStep> Steps(const char* text) {
  ParsedScript s = ParseScript(text, "t");
  EXPECT_EQ(s.error, "");
  return s.steps;
}

// Runs frames of 0.1 s; returns the time at which each log line appeared.
std::vector<std::pair<double, std::string>> RunFrames(ScriptRunner& runner, Hands& hands,
                                                      double seconds) {
  // The clock starts at 0 on each call, even for a runner already under way. Tests that call this
  // repeatedly use limits of 5 s against runs of 1 s, so no wait expires between calls.
  std::vector<std::pair<double, std::string>> at;
  // Also starts at 0 on each call: given hands with an older log, the first frame would report the
  // old lines again.
  size_t seen = 0;
  // Multiplying instead of adding 0.1 each time keeps rounding errors from piling up. Both ends
  // count, so 1 s is up to 11 frames, 0.0 to 1.0.
  for (int frame = 0; frame * 0.1 <= seconds && !runner.done(); ++frame) {
    const double now = frame * 0.1;
    runner.Advance(now, hands);
    for (; seen < hands.log.size(); ++seen)
      at.emplace_back(now, hands.log[seen]);
  }
  return at;
}

TEST(ScriptRunner, HoldsKeysForTheirSecondsAndActsOncePerFrame) {
  Hands hands;
  ScriptRunner runner(Steps("hold W 0.5\npress E\nclick \"Play offline\"\nscreenshot a\n"));
  auto at = RunFrames(runner, hands, 5);
  ASSERT_TRUE(runner.done());
  EXPECT_EQ(runner.failure(), "");
  // Hold and press log two lines each, click and screenshot one: 2 + 2 + 1 + 1 = 6.
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(at[0], (std::pair<double, std::string>{0.0, "down W"}));
  EXPECT_EQ(at[1].second, "up W");
  // Down at frame 0, up at frame 5, the first at which 0.5 s have passed.
  EXPECT_NEAR(at[1].first, 0.5, 1e-9);
  // The press lifts on the frame after it went down; each later step gets a frame.
  EXPECT_EQ(at[2].second, "down E");
  EXPECT_EQ(at[3].second, "up E");
  EXPECT_GT(at[3].first, at[2].first);
  EXPECT_EQ(at[4].second, "click Play offline");
  EXPECT_GT(at[4].first, at[3].first);
  EXPECT_EQ(at[5].second, "screenshot a");
}

TEST(ScriptRunner, WaitsForTheSceneAndTheLevel) {
  Hands hands;
  ScriptRunner runner(Steps("waitscene Level0 5\nwaitlevel 5\nscreenshot in\n"));
  RunFrames(runner, hands, 1);
  EXPECT_FALSE(runner.done());
  // Meets the first wait alone. The runner moves on to waitlevel, which still holds it back
  // because inLevel is false.
  hands.scene = "Level0";
  RunFrames(runner, hands, 1);
  EXPECT_FALSE(runner.done()) << "the avatar is not there yet";
  hands.inLevel = true;
  RunFrames(runner, hands, 1);
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(runner.failure(), "");
  // Waiting leaves no trace in the log, so the screenshot is its one line.
  EXPECT_EQ(hands.log, std::vector<std::string>{"screenshot in"});
}

TEST(ScriptRunner, BringsAMonsterInAndWaitsUntilItIsInView) {
  Hands hands;
  ScriptRunner runner(Steps("spawnmonster 3 Floaty\nwaitmonster 5\nscreenshot monster\n"));
  RunFrames(runner, hands, 1);
  EXPECT_FALSE(runner.done()) << "no monster in view yet";
  // One entry after a whole second of frames: the spawn is not repeated while the next step waits.
  EXPECT_EQ(hands.log, std::vector<std::string>{"spawn 3 Floaty"});
  hands.monsterInView = true;
  RunFrames(runner, hands, 1);
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(runner.failure(), "");
  EXPECT_EQ(hands.log, (std::vector<std::string>{"spawn 3 Floaty", "screenshot monster"}));
}

TEST(ScriptRunner, StopsShortWithTheLineAndTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"wait 0.2\nclick Online\nscreenshot never", "line 2: no UI element \"Online\" is shown"},
      {"waitscene Level0 1\nscreenshot never",
       "line 1: the scene \"Level0\" was not active within 1 s (the scene is \"StartMenu\")"},
      {"waitlevel 1", "line 1: the player was not in a level within 1 s"},
      {"waitfor Hud 1", "line 1: no UI element \"Hud\" was shown within 1 s"},
      {"waitmonster 1\nscreenshot never", "line 1: no monster came into view within 1 s"},
      {"wait 0.1\nspawnmonster\nscreenshot never",
       "line 2: no monster brought in: only the room's master brings monsters in"},
  };
  for (const auto& [text, failure] : cases) {
    SCOPED_TRACE(text);
    Hands hands;
    // Set for all cases, but it matters just to the one that reaches spawnmonster.
    hands.cannotSpawn = "only the room's master brings monsters in";
    ScriptRunner runner(Steps(text));
    // Five seconds outlast the 1 s limits, so each wait has time to give up.
    RunFrames(runner, hands, 5);
    // A runner that failed counts as done as well; failure() is what tells the two endings apart.
    EXPECT_TRUE(runner.done());
    EXPECT_THAT(runner.failure(), HasSubstr(failure));
    // A failure ends the script, so the steps after it must leave nothing in the log.
    EXPECT_THAT(hands.log, ::testing::Not(::testing::Contains("screenshot never")));
  }
}

}  // namespace
}  // namespace egress::client
