/*
 * Pins down when component hooks run, by letting recorders write "label.Hook" lines into a shared
 * journal and comparing it after each action. Creation, activation and destruction between frames
 * act at once, while Start and the updates need a Step. Most tests clear the journal between
 * phases, so each expectation lists only what the last action caused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A component that records its creation hooks before it knows the journal would miss
// them; this one is told at construction.
class EagerRecorder : public Recorder {
 public:
  // AddComponent passes its arguments to this constructor, so the journal is attached before Awake
  // and OnEnable run. A plain Recorder attached afterwards misses both.
  explicit EagerRecorder(Journal& j, std::string l) { Attach(j, std::move(l)); }
};

class Lifecycle : public ::testing::Test {
 protected:
  TempDir dir;
  Journal journal;  // outlives the device, whose teardown still writes to it
  // Declared last and so destroyed first, while the journal and the folder still exist.
  App app{TestOptions(dir)};

  Recorder* Add(GameObject* object, const std::string& label) {
    return object->AddComponent<EagerRecorder>(journal, label);
  }
};

TEST_F(Lifecycle, OneFrameRunsTheHooksInTheDocumentedOrder) {
  GameObject* object = app.CreateObject("A");
  // Awake and OnEnable have already run when AddComponent returns, but no step has, so setting the
  // flag here is early enough to catch the first FixedUpdate.
  object->AddComponent<EagerRecorder>(journal, "a")->noteFixedSteps = true;
  EXPECT_THAT(journal.lines, ElementsAre("a.Awake", "a.OnEnable"));
  journal.Clear();

  app.Step(0.02);  // exactly one fixed step
  EXPECT_THAT(journal.lines, ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
  journal.Clear();

  app.Step(0.01);  // not enough for a fixed step
  EXPECT_THAT(journal.lines, ElementsAre("a.Update", "a.LateUpdate"));
  journal.Clear();
  app.Step(0.05);  // 0.06 accumulated: three fixed steps, all before the frame update
  EXPECT_THAT(journal.lines, ElementsAre("a.FixedUpdate", "a.FixedUpdate", "a.FixedUpdate",
                                         "a.Update", "a.LateUpdate"));
}

TEST_F(Lifecycle, ComponentOnInactiveObjectWakesOnlyWhenActivated) {
  GameObject* parent = app.CreateObject("Parent");
  GameObject* child = app.CreateObject("Child");
  // The child keeps its own active flag. Only its parent is switched off, which is enough to hold
  // back even Awake on a component added later.
  child->transform().SetParent(&parent->transform());
  parent->SetActive(false);
  child->AddComponent<EagerRecorder>(journal, "c");
  app.Step(0.016);
  EXPECT_THAT(journal.lines, IsEmpty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());

  parent->SetActive(true);
  EXPECT_THAT(journal.lines, ElementsAre("c.Awake", "c.OnEnable"));
  journal.Clear();
  parent->SetActive(false);
  EXPECT_THAT(journal.lines, ElementsAre("c.OnDisable"));
  journal.Clear();
  // OnEnable comes a second time with the activation. Start is still due because no frame has run
  // while the component was active, so the Step delivers it.
  parent->SetActive(true);
  app.Step(0.016);
  // Awake and Start happen once only.
  EXPECT_THAT(journal.lines, ElementsAre("c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"));
}

TEST_F(Lifecycle, DisabledComponentGetsNoUpdatesButItsObjectStaysActive) {
  GameObject* object = app.CreateObject("A");
  Recorder* r = Add(object, "a");
  app.Step(0.016);
  journal.Clear();
  r->set_enabled(false);
  app.Step(0.016);
  EXPECT_THAT(journal.lines, ElementsAre("a.OnDisable"));
  EXPECT_TRUE(object->activeInHierarchy());
  EXPECT_FALSE(r->isActiveAndEnabled());
  journal.Clear();
  r->set_enabled(true);
  app.Step(0.016);
  // Start is absent because the first Step already ran it; enabling again repeats OnEnable only.
  EXPECT_THAT(journal.lines, ElementsAre("a.OnEnable", "a.Update", "a.LateUpdate"));
}

TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  GameObject* object = app.CreateObject("A");
  Recorder* r = Add(object, "a");
  // Disabled before any Step, so Start is still owed. It is kept through the disabled frame and
  // comes in the first frame after enabling, ahead of Update.
  r->set_enabled(false);
  app.Step(0.016);
  journal.Clear();
  r->set_enabled(true);
  app.Step(0.016);
  EXPECT_THAT(journal.lines, ElementsAre("a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  class SelfDestroyer : public Recorder {
   protected:
    void Update() override {
      Recorder::Update();
      // Inside a hook Destroy only marks the object, so the rest of this frame, LateUpdate
      // included, still reaches it.
      app().Destroy(&gameObject());
    }
  };
  GameObject* object = app.CreateObject("A");
  GameObject* child = app.CreateObject("Child");
  child->transform().SetParent(&object->transform());
  auto* r = object->AddComponent<SelfDestroyer>();
  // Attached after AddComponent, so Awake and OnEnable went unrecorded and the expected "a." lines
  // begin with Start.
  r->Attach(journal, "a");
  Add(child, "child");
  // Ref turns false once its object is destroyed; the raw pointers must not be used after the
  // Step.
  Ref<GameObject> ref(object);
  app.Step(0.016);
  // The frame goes on to the late update; the object and its child go at its end.
  EXPECT_THAT(journal.With("a."),
              ElementsAre("a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"));
  // The prefix "child.O" picks OnEnable, OnDisable and OnDestroy and leaves out the child's Start
  // and updates.
  EXPECT_THAT(journal.With("child.O"),
              ElementsAre("child.OnEnable", "child.OnDisable", "child.OnDestroy"));
  EXPECT_FALSE(ref);
  EXPECT_EQ(app.Find("Child"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyWaitsItsTime) {
  GameObject* object = app.CreateObject("A");
  Ref<GameObject> ref(object);
  app.Destroy(object, 1.0);
  // Nine frames reach 0.9 s, short of the 1.0 s delay; two more reach 1.1 s and pass it.
  app.RunFor(0.9, 0.1);
  EXPECT_TRUE(ref);
  app.RunFor(0.2, 0.1);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  GameObject* object = app.CreateObject("A");
  Recorder* r = Add(object, "a");
  Ref<Recorder> ref(r);
  app.Destroy(r);  // between frames, not from a hook: at once
  EXPECT_THAT(journal.lines, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"));
  EXPECT_FALSE(ref);
  EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(app.Find("A"), object);
}

TEST_F(Lifecycle, AnObjectThatDestroysItselfInAwakeBetweenFramesGoesAtTheEndOfTheNextFrame) {
  class Quitter : public Recorder {
   protected:
    void Awake() override {
      // The journal is still null during Awake, so this note is dropped and the final list holds
      // only the hooks that run after Attach.
      Recorder::Awake();
      app().Destroy(&gameObject());
    }
  };
  GameObject* object = app.CreateObject("A");
  auto* quitter = object->AddComponent<Quitter>();
  quitter->Attach(journal, "q");
  // The component handed back is still there to look at; its object reads as destroyed.
  EXPECT_TRUE(quitter->gameObject().IsDestroyed());
  // Taken while the object is marked but not yet removed. The next Step removes it, and neither
  // Start nor Update runs first.
  Ref<GameObject> ref(object);
  app.Step(0.016);
  EXPECT_FALSE(ref);
  EXPECT_THAT(journal.lines, ElementsAre("q.OnDisable", "q.OnDestroy")) << "it never started";
}

TEST_F(Lifecycle, PauseAndFocusReachEnabledComponents) {
  GameObject* object = app.CreateObject("A");
  Add(object, "a");
  Recorder* off = Add(object, "off");
  // Disabled but on an active object: the component's own flag is enough to keep the pause and
  // focus calls away.
  off->set_enabled(false);
  journal.Clear();
  app.SetPaused(true);
  app.SetPaused(true);  // no change, no call
  app.SetFocused(false);
  app.SetPaused(false);
  EXPECT_THAT(journal.lines, ElementsAre("a.Pause", "a.Blur", "a.Resume"));
}

TEST_F(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
  class Spawner : public Component {
   public:
    Journal* journal = nullptr;

   protected:
    void Update() override {
      if (done) return;
      // Without the flag each frame would add another recorder, and the second frame's list would
      // hold a further Awake and OnEnable.
      done = true;
      gameObject().AddComponent<EagerRecorder>(*journal, "late");
    }
    bool done = false;
  };
  GameObject* object = app.CreateObject("A");
  object->AddComponent<Spawner>()->journal = &journal;
  app.Step(0.016);
  // Adding a component during Update wakes and enables it on the spot, yet it gets no LateUpdate
  // in that frame. Its first updates follow its Start in the next one.
  EXPECT_THAT(journal.lines, ElementsAre("late.Awake", "late.OnEnable"));
  journal.Clear();
  app.Step(0.016);
  EXPECT_THAT(journal.lines, ElementsAre("late.Start", "late.Update", "late.LateUpdate"));
}

}  // namespace
}  // namespace egress::testing
