/*
 * Runs coroutines on a component and checks in which frame each part executes. Starting a routine
 * runs it at once up to its first unfinished wait; after that the scheduler resumes it during
 * Step. Marks carry the frame count, so "0:" means before the first Step. The tests cover the
 * kinds of wait, nesting, the ways a routine can be stopped, failure, and the timed calls made
 * with Invoke.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;

// A component whose routines write "frame:label" into a journal, so that a test sees
// in which frame each step ran.
class Host : public Component {
 public:
  Journal* journal = nullptr;
  void Mark(const std::string& label) {
    // Uses the journal unchecked, so it must be set before a routine or hook marks anything.
    journal->Add(std::to_string(app().Time().frameCount) + ":" + label);
  }
};

class Routines : public ::testing::Test {
 protected:
  TempDir dir;
  Journal journal;
  // Members are initialised in the order they are declared: the device first, then its object,
  // then the host on that object. Moving one of them up would make it use something not yet built.
  App app{TestOptions(dir)};
  GameObject* object = app.CreateObject("Host");
  Host* host = [this] {
    auto* h = object->AddComponent<Host>();
    h->journal = &journal;
    return h;
  }();

  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i)
      app.Step(dt);
  }
};

// The host comes in as a parameter, since a coroutine keeps its parameters in its own frame. A
// lambda's captures stay in the lambda object, which would have to outlive the routine.
Routine Seconds(Host& h, double s) {
  h.Mark("begin");
  co_await WaitSeconds(s);
  h.Mark("after");
}

TEST_F(Routines, GameSecondsResumeOnTheFirstFrameAtOrPastTheMark) {
  host->StartRoutine(Seconds(*host, 2.0));
  Frames(25);  // 0.1 s frames: 20 of them make 2 s, whatever the float sum says
  EXPECT_THAT(journal.lines, ElementsAre("0:begin", "20:after"));
}

TEST_F(Routines, RealSecondsFollowTheRealClockWhenGameTimeIsClamped) {
  auto real = [](Host& h) -> Routine {
    co_await WaitSecondsRealtime(1.0);
    h.Mark("real");
  };
  host->StartRoutine(Seconds(*host, 1.0));
  host->StartRoutine(real(*host));
  // A stalled frame of 1 s: real time moves 1 s, game time only a third of that.
  app.Step(1.0);
  EXPECT_THAT(journal.lines, ElementsAre("0:begin", "1:real"));
  // Each 1 s frame is clamped to a third of a second of game time, so the 1 s game wait ends with
  // the third frame while the real wait ended with the first.
  Frames(3, 1.0);
  EXPECT_THAT(journal.lines, ElementsAre("0:begin", "1:real", "3:after"));
}

TEST_F(Routines, FrameAndEndOfFrameWaits) {
  class Order : public Host {
   protected:
    void Update() override { Mark("Update"); }
    void LateUpdate() override { Mark("LateUpdate"); }
  };
  // A second component on the same object, there only to mark the updates; the routine itself runs
  // on host.
  auto* o = object->AddComponent<Order>();
  o->journal = &journal;
  auto steps = [](Host& h) -> Routine {
    h.Mark("start");
    co_await NextFrame();
    h.Mark("next");
    co_await EndOfFrame();
    h.Mark("end");
    co_await NextFrame();
    h.Mark("again");
  };
  host->StartRoutine(steps(*host));
  Frames(2);
  // A frame wait resumes after the frame updates and before the late updates; the end of
  // frame comes after the late updates.
  EXPECT_THAT(journal.lines, ElementsAre("0:start", "1:Update", "1:next", "1:LateUpdate", "1:end",
                                         "2:Update", "2:again", "2:LateUpdate"));
}

// A condition is tested as soon as it is awaited and then once a frame. The counting one sees n =
// 1 at the start, 2 in frame 1 and 3 in frame 2, where it fails and the routine goes on.
TEST_F(Routines, ConditionWaits) {
  bool open = false;
  int count = 0;
  auto until = [](Host& h, bool& flag) -> Routine {
    co_await WaitUntil([&flag] { return flag; });
    h.Mark("until");
  };
  auto whileRoutine = [](Host& h, int& n) -> Routine {
    co_await WaitWhile([&n] { return ++n < 3; });
    h.Mark("while");
  };
  auto already = [](Host& h) -> Routine {
    co_await WaitUntil([] { return true; });  // holds already: no frame lost
    h.Mark("already");
  };
  host->StartRoutine(until(*host, open));
  host->StartRoutine(whileRoutine(*host, count));
  host->StartRoutine(already(*host));
  Frames(4);
  EXPECT_THAT(journal.lines, ElementsAre("0:already", "2:while"));
  // Changed between frames, after four have run, so frame 5 is the first to see it.
  open = true;
  Frames(1);
  EXPECT_THAT(journal.lines, ElementsAre("0:already", "2:while", "5:until"));
}

TEST_F(Routines, NestedRoutineRunsInPlaceOfItsCaller) {
  auto inner = [](Host& h) -> Routine {
    h.Mark("inner begin");
    co_await WaitSeconds(0.25);
    h.Mark("inner end");
  };
  // The captured inner lambda lives in outer, a local that lasts until the test ends, so it is
  // still there whenever the routine runs.
  auto outer = [inner](Host& h) -> Routine {
    h.Mark("outer begin");
    co_await inner(h);
    h.Mark("outer end");
  };
  host->StartRoutine(outer(*host));
  // The 0.25 s wait ends in frame 3, at 0.3 s. The outer routine goes on in that same frame:
  // returning from a nested routine costs no extra frame.
  Frames(5);
  EXPECT_THAT(journal.lines,
              ElementsAre("0:outer begin", "0:inner begin", "3:inner end", "3:outer end"));
}

struct StopCase {
  const char* name;
  // Gets everything a way of stopping could need; each case uses only its part.
  std::function<void(App&, GameObject&, Host&, RoutineHandle&)> stop;
};

// Takes the device, host and journal from Routines and adds the parameter, so each way of stopping
// runs as a test of its own on a fresh device.
class RoutineStops : public Routines, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineStops, StoppedRoutineNeverResumes) {
  auto ticking = [](Host& h) -> Routine {
    // Never ends by itself, so silence afterwards can only come from the stop.
    while (true) {
      h.Mark("tick");
      co_await WaitSeconds(0.1);
    }
  };
  RoutineHandle handle = host->StartRoutine(ticking(*host));
  Frames(2);
  // Proves the routine was alive just before the stop; otherwise the empty journal below would
  // show nothing.
  EXPECT_TRUE(host->IsRoutineRunning(handle));
  GetParam().stop(app, *object, *host, handle);
  journal.Clear();
  Frames(3);
  EXPECT_THAT(journal.lines, ::testing::IsEmpty());
  // The scheduler must have let go of the routine as well, not just stopped resuming it.
  EXPECT_EQ(app.scheduler().RunningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, RoutineStops,
    ::testing::Values(StopCase{"ByHandle", [](App&, GameObject&, Host& h,
                                              RoutineHandle& r) { h.StopRoutine(r); }},
                      StopCase{"All", [](App&, GameObject&, Host& h,
                                         RoutineHandle&) { h.StopAllRoutines(); }},
                      StopCase{"ObjectDeactivated", [](App&, GameObject& o, Host&,
                                                       RoutineHandle&) { o.SetActive(false); }},
                      StopCase{"ObjectDestroyed",
                               [](App& a, GameObject& o, Host&, RoutineHandle&) { a.Destroy(&o); }},
                      StopCase{"ParentDeactivated",
                               [](App& a, GameObject& o, Host&, RoutineHandle&) {
                                 GameObject* parent = a.CreateObject("Parent");
                                 // The object is moved under a parent that is still active, so the
                                 // move itself stops nothing. Switching the parent off then makes
                                 // the object inactive through the hierarchy, with its own flag
                                 // untouched.
                                 o.transform().SetParent(&parent->transform());
                                 parent->SetActive(false);
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Routines, DisablingTheComponentAloneKeepsItsRoutines) {
  host->StartRoutine(Seconds(*host, 0.3));
  // Unlike deactivating the object, this leaves the wait running: 0.3 s ends in frame 3 as usual.
  host->set_enabled(false);
  Frames(4);
  EXPECT_THAT(journal.lines, ElementsAre("0:begin", "3:after"));
}

TEST_F(Routines, RoutineMayStopItselfAndStaleHandlesAreHarmless) {
  RoutineHandle self;
  // The handle is passed by reference because StartRoutine returns it only after the body has run
  // to its first wait. It must not be read before that NextFrame.
  auto stopper = [](Host& h, RoutineHandle& me) -> Routine {
    h.Mark("one");
    co_await NextFrame();
    h.StopRoutine(me);  // takes effect once it suspends again
    h.Mark("two");
    co_await NextFrame();
    h.Mark("never");
  };
  self = host->StartRoutine(stopper(*host, self));
  // Keeps the handle as StartRoutine gave it, to be asked about after the routine has ended.
  RoutineHandle copy = self;
  Frames(3);
  EXPECT_THAT(journal.lines, ElementsAre("0:one", "1:two"));
  EXPECT_FALSE(host->IsRoutineRunning(copy));
  host->StopRoutine(copy);  // nothing left to stop
  // A new routine may reuse the slot; the old handle must not name it.
  RoutineHandle fresh = host->StartRoutine(Seconds(*host, 5));
  EXPECT_TRUE(host->IsRoutineRunning(fresh));
  EXPECT_FALSE(host->IsRoutineRunning(self));
}

TEST_F(Routines, InactiveObjectStartsNoRoutine) {
  app.log().StartCapture();
  object->SetActive(false);
  RoutineHandle h = host->StartRoutine(Seconds(*host, 1));
  // A refused start gives a handle that tests false, and the body never begins: not even "begin"
  // is marked.
  EXPECT_FALSE(h);
  EXPECT_TRUE(journal.lines.empty());
  EXPECT_TRUE(app.log().Contains("inactive"));
}

TEST_F(Routines, FailingRoutineIsLoggedAndEnds) {
  app.log().StartCapture();
  auto failing = [](Host& h) -> Routine {
    co_await NextFrame();
    h.Mark("throwing");
    // Thrown in frame 1 while Step is resuming the routine. The exception ends this routine and
    // goes to the log instead of leaving Step, so the second frame runs normally.
    throw std::runtime_error("boom");
  };
  host->StartRoutine(failing(*host));
  Frames(2);
  EXPECT_TRUE(app.log().Contains("Routine failed: boom"));
  EXPECT_EQ(app.scheduler().RunningCount(), 0u);
}

TEST_F(Routines, InvokeAndInvokeRepeatingOnTheVirtualClock) {
  host->Invoke([this] { host->Mark("once"); }, 0.25);
  // Due at 0.1 s and every 0.3 s after it, that is 0.1, 0.4 and 0.7 s, or frames 1, 4 and 7. The
  // single call at 0.25 s waits for frame 3.
  host->InvokeRepeating([this] { host->Mark("repeat"); }, 0.1, 0.3, "beat");
  Frames(8);  // to 0.8 s
  EXPECT_THAT(journal.lines, ElementsAre("1:repeat", "3:once", "4:repeat", "7:repeat"));
  EXPECT_TRUE(host->IsInvoking("beat"));
  host->CancelInvoke("beat");
  // Without a name this asks about any pending call; the single one has already run, so cancelling
  // "beat" leaves none.
  EXPECT_FALSE(host->IsInvoking());
  // Runs on to 1.3 s, past the repeat that would have come at 1.0 s, so the count stays 4 only if
  // the cancel worked.
  Frames(5);
  EXPECT_EQ(journal.lines.size(), 4u);
}

TEST_F(Routines, InvokesEndWithTheirComponent) {
  host->InvokeRepeating([this] { host->Mark("repeat"); }, 0.1, 0.1);
  InvokeHandle single = host->Invoke([this] { host->Mark("single"); }, 0.5);
  host->CancelInvoke(single);
  Frames(2);
  // The repeat was due again in each of the next three frames. It goes with its component, which
  // matters because the lambda uses host, gone after this.
  app.Destroy(object);
  Frames(3);
  EXPECT_THAT(journal.lines, ElementsAre("1:repeat", "2:repeat"));
}

}  // namespace
}  // namespace egress::testing
