/*
 * Checks the per-device GameManager, the tunables table and the preference keys against Apps built
 * over a temporary folder. An App::Scope makes one App the current device, and the static calls
 * Instance, AddCoins and OnCoinCollected work on that device, so they need a scope to have an
 * effect. Instance returns the registered object or creates one, and stepping the App then runs
 * its start-up work. Apps opened one after another on the same folder see the same saved
 * preferences, which lets one test play several runs in a row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "core/Tunables.h"
#include "core/Utils.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::core {
namespace {

using testing::TempDir;
using testing::TestOptions;

constexpr const char* BuildList = R"({"scenes": ["StartMenu"]})";
// The two copies differ in _maxPlayers, so the value read back tells which of them survived: 6 for
// the first, 2 for the second.
constexpr const char* StartMenu = R"({"scene": "StartMenu", "objects": [
  {"name": "GameManager", "components": [{"type": "GameManager", "_maxPlayers": 6}]},
  {"name": "Second copy", "components": [{"type": "GameManager", "_maxPlayers": 2}]}
]})";

class GameManagerTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.Write("levels/build_list.json", BuildList);
    dir.Write("levels/StartMenu.json", StartMenu);
  }
  // The default of 4096 MB lies above the 2000 MB limit for low quality, so only a test that
  // passes its own amount meets that limit.
  AppOptions Options(int memoryMB = 4096) {
    AppOptions o = TestOptions(dir);
    o.device.systemMemoryMB = memoryMB;
    return o;
  }
};

TEST_F(GameManagerTest, FirstRegisteredWinsAndSurvivesReloads) {
  App app(Options());
  App::Scope scope(app);
  ASSERT_TRUE(app.scenes().LoadScene("StartMenu"));
  app.Step(0.016);
  GameManager* first = GameManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->MaxPlayers(), 6);
  EXPECT_EQ(app.Find("Second copy"), nullptr) << "the duplicate destroyed its whole object";
  // The start menu again: its copy goes, the first one stays with its values.
  first->_maxPlayers = 5;
  ASSERT_TRUE(app.scenes().LoadScene("StartMenu"));
  app.Step(0.016);
  EXPECT_EQ(GameManager::Instance(), first);
  EXPECT_EQ(GameManager::Instance()->MaxPlayers(), 5);
  EXPECT_EQ(app.FindObjectsOfType<GameManager>().size(), 1u);
}

TEST_F(GameManagerTest, InstanceCreatesOneWithTheInitialValuesWhenNoSceneHasIt) {
  App app(Options());
  App::Scope scope(app);
  // No scene is loaded here, so the values below come from GameManager's own initializers and not
  // from a file.
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->gameObject().name(), "GameManager");
  EXPECT_EQ(GameManager::Instance(), gm);
  EXPECT_FLOAT_EQ(gm->enemyAiSpeed, 2.0f);
  EXPECT_EQ(gm->enemyNos, 1);
  EXPECT_FLOAT_EQ(gm->hearingDistance, 50.0f);
  EXPECT_EQ(gm->skin, "Default");
  EXPECT_TRUE(gm->isFirstLaunch);
  EXPECT_EQ(gm->MaxPlayers(), 4);
  EXPECT_EQ(gm->CountDownTime(), 30);
  EXPECT_FALSE(gm->CountDownEnabled());
  EXPECT_TRUE(gm->EnableRewardedAds());
  EXPECT_FLOAT_EQ(gm->PartyGoerEnemyAISpeed(), 3.5f);
  // Another device has its own.
  App other(Options());
  // The inner scope replaces the outer one as the current device, so Instance creates a second
  // object instead of finding gm.
  App::Scope otherScope(other);
  EXPECT_NE(GameManager::Instance(), gm);
}

TEST_F(GameManagerTest, StartUpAsksForSixtyFramesLowQualityBelow2000MbAndNoSleep) {
  struct Case {
    int memory;
    int expectedQuality;
  } cases[] = {{1999, 0}, {2000, 2}, {8000, 2}};
  // 1999 and 2000 sit on either side of the limit, which shows that exactly 2000 MB already gets
  // the higher quality level.
  for (const auto& c : cases) {
    App app(Options(c.memory));
    App::Scope scope(app);
    // Switched on first, so that finding it off after the step can only be the work of start-up.
    app.log().SetEnabled(true);
    GameManager::Instance();
    app.Step(0.016);
    EXPECT_EQ(app.device().qualityLevel, c.expectedQuality) << c.memory;
    EXPECT_EQ(app.device().targetFrameRate, 60);
    EXPECT_EQ(app.device().sleepTimeout, SleepTimeoutNeverSleep);
    EXPECT_FALSE(app.log().Enabled()) << "the game switches its log off";
  }
}

TEST_F(GameManagerTest, BanAppliesToTheOneRunAfterTheFifthComplaint) {
  // Each call is one whole run: the App is built, started with one step, read and destroyed before
  // the next call. The tuple holds the ban flag of this run, the saved ban counter and the saved
  // complaint count.
  auto run = [&] {
    App app(Options());
    App::Scope scope(app);
    GameManager* gm = GameManager::Instance();
    app.Step(0.016);
    return std::tuple(gm->IsBanned, preferences::Banned.Load(app.prefs()),
                      preferences::ReportCount.Load(app.prefs()));
  };
  {
    // The count is saved by an App that is gone before run() opens its own, so the run has to read
    // it from the store.
    App app(Options());
    preferences::ReportCount.Save(app.prefs(), 4);
  }
  EXPECT_EQ(run(), std::tuple(false, 0, 4));
  {
    App app(Options());
    preferences::ReportCount.Save(app.prefs(), 5);
  }
  // Five complaints are turned into a ban: the counter becomes 5, the complaints go back to 0 and
  // this run is banned. The next runs find no new complaints and only count down, 5 to 4 to 3,
  // without banning.
  EXPECT_EQ(run(), std::tuple(true, 5, 0));
  EXPECT_EQ(run(), std::tuple(false, 4, 0)) << "the counter alone bans nobody";
  EXPECT_EQ(run(), std::tuple(false, 3, 0));
}

TEST_F(GameManagerTest, AddCoinsReachesSubscribersOfThisDeviceOnly) {
  App app(Options());
  App other(Options());
  std::vector<int> got;
  ASSERT_EQ(App::Current(), nullptr);
  GameManager::AddCoins(9);  // outside every device: lost
  {
    App::Scope scope(app);
    GameManager::AddCoins(5);  // nobody listens: lost
    // Only what is added between Subscribe and Unsubscribe arrives, here 25 and -10. The earlier 5
    // is not delivered late and the later 7 is dropped.
    auto token = GameManager::OnCoinCollected().Subscribe([&](int n) { got.push_back(n); });
    GameManager::AddCoins(25);
    GameManager::AddCoins(-10);
    GameManager::OnCoinCollected().Unsubscribe(token);
    GameManager::AddCoins(7);
  }
  {
    App::Scope scope(other);
    // The added 1000 marks this subscriber: if the 3 added on the first device leaked over, the
    // list would end in 1003.
    GameManager::OnCoinCollected().Subscribe([&](int n) { got.push_back(1000 + n); });
  }
  {
    App::Scope scope(app);
    GameManager::AddCoins(3);
  }
  EXPECT_THAT(got, ::testing::ElementsAre(25, -10));
}

// True only if View() can be called on an rvalue, which is what declval gives. It has to be a
// template, because outside one an invalid call inside requires is a compile error and not false.
template <class Key>
constexpr bool ViewOfTemporary = requires {
  std::declval<Key>().View();
};
template <class Key>
constexpr bool ViewOfNamed = requires(const Key& key) {
  key.View();
};

TEST(PreferenceKeys, AComposedKeyGivesNoViewOfATemporaryAndIsUsedWithoutOne) {
  EXPECT_FALSE(ViewOfTemporary<ComposedPreferenceKey<int>>);
  EXPECT_FALSE(ViewOfTemporary<ComposedPreferenceKey<bool>>);
  EXPECT_TRUE(ViewOfNamed<ComposedPreferenceKey<int>>);
  TempDir dir;
  App app(TestOptions(dir));
  EXPECT_FALSE(preferences::SkinUnlocked("Kitty Skin").Exists(app.prefs()));
  preferences::SkinUnlocked("Kitty Skin").Save(app.prefs(), true);
  EXPECT_TRUE(preferences::SkinUnlocked("Kitty Skin").Load(app.prefs()));
  EXPECT_TRUE(app.prefs().LoadBool("Kitty Skin UnLocked", false));
  // The composed key is given a name so that it stays alive for as long as the view taken from it
  // is used.
  const ComposedPreferenceKey<int> unlocked = preferences::LevelsUnlocked(3);
  PreferenceKey<int> view = unlocked.View();
  view.Save(app.prefs(), 7);
  EXPECT_EQ(preferences::LevelsUnlocked(3).Load(app.prefs()), 7);
}

TEST(Tunables, EveryKeyOnceInBothOrdersWithAFieldOfItsRemoteType) {
  std::set<std::string_view> keys;
  for (const auto& t : Tunables) {
    // An insert that adds nothing means that the key occurred before.
    EXPECT_TRUE(keys.insert(t.key).second) << t.key;
    switch (t.remote) {
      case RemoteType::Double:
        EXPECT_TRUE(std::holds_alternative<float GameManager::*>(t.field)) << t.key;
        break;
      case RemoteType::Long:
        EXPECT_TRUE(std::holds_alternative<int GameManager::*>(t.field)) << t.key;
        break;
      case RemoteType::Bool:
        EXPECT_TRUE(std::holds_alternative<bool GameManager::*>(t.field)) << t.key;
        break;
    }
  }
  std::set<std::string_view> ordered(TunableDefaultOrder.begin(), TunableDefaultOrder.end());
  // Both arrays have 33 entries and the keys were just found unique, so equal sets also rule out a
  // repeated or missing key in the default order.
  EXPECT_EQ(ordered, keys);
  EXPECT_EQ(FindTunable("MaxPlayers")->remote, RemoteType::Long);
  EXPECT_EQ(FindTunable("maxplayers"), nullptr);
}

TEST(Tunables, EveryBuiltInValueLiesInItsOwnRange) {
  const GameManager builtIn;
  for (const Tunable& t : Tunables) {
    if (!t.range) continue;
    // The variant holds a pointer to a member of one of three types; converting to double lets one
    // comparison serve both int and float fields.
    double value = std::visit([&](auto field) { return double(builtIn.*field); }, t.field);
    EXPECT_GE(value, t.range->min) << t.key;
    EXPECT_LE(value, t.range->max) << t.key;
  }
}

// The value is pasted into the JSON as it stands, so 40 is a number and true a switch, with no
// quotes added.
struct SceneValue {
  const char* field;
  const char* value;
  bool accepted;
};

// Scene files are held to the ranges the fetched values are clamped to.
TEST(Tunables, SceneValuesOutsideATunablesRangeAreRefused) {
  // For _maxPlayers, 0 and 40 are refused while 32, the upper end itself, passes. The version code
  // has no range, so -2 is accepted.
  const SceneValue rows[] = {
      {"_maxPlayers", "40", false},         {"_maxPlayers", "0", false},
      {"_maxPlayers", "32", true},          {"_countDownTime", "-1", false},
      {"_countDownTime", "0", true},        {"_playerSpeed", "0", false},
      {"_enemySpeed", "6.5", true},         {"_bacteriaPatrolSpeed", "101", false},
      {"_noOfStonesToReward", "-1", false}, {"_androidVersionCode", "-2", true},
      {"_enableEnemies", "true", true},
  };
  for (const SceneValue& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " " + row.value);
    // The first row gives {"type": "GameManager", "_maxPlayers": 40}.
    auto problems = testing::ComponentProblems(std::string(R"({"type": "GameManager", ")") +
                                               row.field + "\": " + row.value + "}");
    if (row.accepted)
      EXPECT_THAT(problems, ::testing::IsEmpty());
    else
      EXPECT_THAT(problems, ::testing::Contains(
                                ::testing::HasSubstr(std::string("field '") + row.field + "'")));
  }
}

TEST(PreferenceKeys, ComposedKeysAndTheirDefaults) {
  TempDir dir;
  App app(TestOptions(dir));
  EXPECT_EQ(preferences::SkinUnlocked("Default").key, "Default UnLocked");
  EXPECT_EQ(preferences::LevelsUnlocked(0).key, "Map0levelsUnlocked");
  EXPECT_EQ(preferences::LevelsUnlocked(0).Load(app.prefs()), 1);
  EXPECT_EQ(preferences::LastReport.Load(app.prefs()), "jhvjhvjhgvjhg");
  EXPECT_FLOAT_EQ(preferences::MusicVolume.Load(app.prefs()), 0.7f);
  // The default passed in the call is used because nothing has been saved for the region yet.
  EXPECT_EQ(preferences::Region.Load(app.prefs(), preferences::RegionSecondListDefault), 1);
  preferences::UserName.Save(app.prefs(), "Ann");
  EXPECT_TRUE(preferences::UserName.Exists(app.prefs()));
  EXPECT_FALSE(app.prefs().Exists("UserName")) << "the name lives in the file \"Settings\"";
  preferences::LastReport.Save(app.prefs(), "Bob");
  EXPECT_EQ(app.prefs().LoadString("LastReport", "", "h"), "Bob");
}

TEST(UtilsTest, RateLimiterIsTrueOnMultiplesOfTheFrequency) {
  TempDir dir;
  App app(TestOptions(dir));
  // Declared after app, but only touched during the steps below, while both exist.
  std::vector<int64_t> hits;
  class Probe : public Component {
   public:
    std::vector<int64_t>* hits = nullptr;

   protected:
    void Update() override {
      // This test opens no scope, yet RateLimiter answers false without a current device, so the
      // hits also show that Step makes its App current while components update.
      if (Utils::RateLimiter(3)) hits->push_back(app().Time().frameCount);
      Utils::RateLimiter(0);  // no frequency: never true, never a crash
    }
  };
  app.CreateObject("P")->AddComponent<Probe>()->hits = &hits;
  for (int i = 0; i < 10; ++i)
    app.Step(0.016);
  // Frame 0 would be a multiple of 3 too; its absence shows that the first Update already sees a
  // counter above 0.
  EXPECT_THAT(hits, ::testing::ElementsAre(3, 6, 9));
}

}  // namespace
}  // namespace egress::core
