/*
 * Runs whole App devices, and a Log by itself, to pin down the services around the game objects:
 * frame hooks, typed services, logging, permissions and preferences. The device tests give each
 * App a temporary folder, act on it, step virtual time where an answer needs a frame, and compare
 * recorded calls with an exact list. Declaration order matters throughout, since the folder and
 * the recorders have to outlive the device that uses them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/tests/TestSupport.h"
#include "platform/prefs/PreferenceStore.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;

TEST(AppFrame, ServicesHookIntoTheDocumentedPointsOfTheFrame) {
  TempDir dir;
  Journal journal;
  App app(TestOptions(dir));
  class Mover : public Component {
   public:
    Journal* journal = nullptr;

   protected:
    void FixedUpdate() override { journal->Add("FixedUpdate"); }
    void Update() override { journal->Add("Update"); }
    void LateUpdate() override { journal->Add("LateUpdate"); }
  };
  auto* mover = app.CreateObject("M")->AddComponent<Mover>();
  // Update and its siblings use the pointer unchecked, so it has to be set before the first Step.
  mover->journal = &journal;
  for (auto phase : {FramePhase::FixedStep, FramePhase::PreUpdate, FramePhase::PostUpdate,
                     FramePhase::Render, FramePhase::EndOfFrame}) {
    // Indexed by the numeric value of the phase, so the names must stand in the order of the
    // FramePhase enumerators.
    static const char* names[] = {"FixedStep", "PreUpdate", "PostUpdate", "Render", "EndOfFrame"};
    app.AddHook(phase, [&journal, phase] { journal.Add(names[static_cast<int>(phase)]); });
  }
  // The endless loop is harmless: each pass suspends until the next frame, and one Step resumes it
  // once, between Update and the PostUpdate hook.
  auto routine = [](Journal& j) -> Routine {
    while (true) {
      co_await NextFrame();
      j.Add("routine");
    }
  };
  mover->StartRoutine(routine(journal));
  app.Step(0.02);
  EXPECT_THAT(journal.lines,
              ElementsAre("FixedUpdate", "FixedStep", "PreUpdate", "Update", "routine",
                          "PostUpdate", "LateUpdate", "Render", "EndOfFrame"));
}

TEST(AppFrame, HookMayRemoveItself) {
  TempDir dir;
  App app(TestOptions(dir));
  int calls = 0;
  int id = 0;
  // The hook captures id by reference because AddHook returns it only after the lambda is made. By
  // the time a frame runs the hook, id holds the real value.
  id = app.AddHook(FramePhase::PreUpdate, [&] {
    ++calls;
    app.RemoveHook(id);
  });
  // Five frames of 0.02 s, so a hook that stayed registered would count to 5.
  app.RunFor(0.1, 0.02);
  EXPECT_EQ(calls, 1);
}

TEST(AppServices, CreatedOnceAndTornDownAfterTheObjectsNewestFirst) {
  // Local classes cannot use the automatic variables of the enclosing function, so the destructors
  // reach the list through a static pointer.
  static std::vector<std::string>* order = nullptr;
  std::vector<std::string> seen;
  order = &seen;
  struct First {
    explicit First(App&) {}
    ~First() { order->push_back("First"); }
  };
  struct Second {
    // Current() is compared during construction, since that is the moment under test; the result
    // is kept for the expectation below.
    explicit Second(App& app) : current(App::Current() == &app) {}
    ~Second() { order->push_back("Second"); }
    bool current;
  };
  class Watcher : public Component {
   protected:
    void OnDestroy() override { order->push_back("object"); }
  };
  {
    // The inner scope ends the device before the order is checked. First is created before Second,
    // so the teardown gives object, Second, First.
    TempDir dir;
    App app(TestOptions(dir));
    First& a = app.Service<First>();
    EXPECT_EQ(&a, &app.Service<First>());
    EXPECT_TRUE(app.Service<Second>().current) << "a service is built inside its device";
    app.CreateObject("W")->AddComponent<Watcher>();
  }
  EXPECT_THAT(seen, ElementsAre("object", "Second", "First"));
  order = nullptr;
}

TEST(AppLog, GameSwitchOperatorSwitchAndCapture) {
  Log log("phone");
  std::vector<std::string> out;
  // The sink sees what the switches let through, while the capture also keeps "two", logged when
  // the log was off.
  log.SetSink([&](LogLevel, std::string_view m) { out.emplace_back(m); });
  log.StartCapture();
  log.SetForcedOn(false);
  log.Info("one");
  log.SetEnabled(false);  // the game's start-up switch
  log.Info("two");
  log.SetForcedOn(true);  // the operator's switch wins
  log.Warning("three");
  EXPECT_THAT(out, ElementsAre("one", "three"));
  EXPECT_THAT(log.Captured(), ElementsAre("info: one", "info: two", "warning: three"));
}

TEST(AppLog, EnvironmentTurnsTheLogBackOn) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
  // Being set is not enough: "0" leaves the log off. Each Log is built after setenv and then
  // disabled by the game switch, so only the environment can make Enabled() true.
  for (const auto& c : cases) {
    setenv("EGRESS_LOG", c.value, 1);
    EXPECT_EQ(Log::ForcedOnByEnvironment(), c.on) << c.value;
    Log log;
    log.SetEnabled(false);
    EXPECT_EQ(log.Enabled(), c.on) << c.value;
  }
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("EGRESS_LOG");
  EXPECT_FALSE(Log::ForcedOnByEnvironment());
}

TEST(AppDevice, PermissionRequestIsAnsweredOnALaterFrame) {
  TempDir dir;
  AppOptions o = TestOptions(dir);
  o.device.systemMemoryMB = 1999;
  o.device.isAndroid = true;
  App app(o);
  EXPECT_EQ(app.device().SystemMemoryMB(), 1999);
  EXPECT_TRUE(app.device().IsAndroid());
  const std::string mic = "android.permission.RECORD_AUDIO";
  std::vector<bool> answers;
  EXPECT_FALSE(app.device().HasPermission(mic));
  // The answer is fixed before the request. The callback stays silent until the next Step, so
  // callers cannot count on a result when RequestPermission returns.
  app.device().SetPermissionAnswer(mic, false);
  app.device().RequestPermission(mic, [&](bool granted) { answers.push_back(granted); });
  EXPECT_TRUE(answers.empty());
  app.Step(0.016);
  EXPECT_THAT(answers, ElementsAre(false));
  EXPECT_FALSE(app.device().HasPermission(mic));
  app.device().SetPermissionAnswer(mic, true);
  app.device().RequestPermission(mic, [&](bool granted) { answers.push_back(granted); });
  app.Step(0.016);
  EXPECT_THAT(answers, ElementsAre(false, true));
  EXPECT_TRUE(app.device().HasPermission(mic));
}

TEST(AppDevice, DetectReadsThisMachine) {
  DeviceFacts facts = Device::Detect();
  EXPECT_GT(facts.systemMemoryMB, 100);
  EXPECT_FALSE(facts.isAndroid);
}

TEST(AppPreferences, ValuesOutliveTheDeviceAndStayPerDevice) {
  TempDir dir;
  {
    App app(TestOptions(dir, "first run"));
    app.prefs().SaveInt("Coins", 120);
    app.prefs().SaveString("UserName", "Ann", "Settings");
  }
  App again(TestOptions(dir, "second run"));
  EXPECT_EQ(again.prefs().LoadInt("Coins", 0), 120);
  EXPECT_EQ(again.prefs().LoadString("UserName", "", "Settings"), "Ann");
  EXPECT_FALSE(again.prefs().Exists("UserName")) << "named files are separate";
  TempDir other;
  App stranger(TestOptions(other, "other phone"));
  EXPECT_EQ(stranger.prefs().LoadInt("Coins", 0), 0);
  EXPECT_EQ(again.prefs().DatabasePath().parent_path(), dir.path() / "data");
}

}  // namespace
}  // namespace egress::testing
