/*
 * Runs scene loading end to end: JSON scenes, templates and a build list are written to a
 * temporary folder, an App loads them, and the objects, fields, references and events that result
 * are checked. Probe is the main instrument: its registered fields take values from the JSON, and
 * its lifecycle methods write lines to a shared Journal that tests compare in order. The Scenes
 * fixture supplies the folder, App and Journal; BadFiles extends it to push a table of faulty
 * texts through parsing and building. Many tests share the JSON constants, so renaming or
 * reordering an object there shifts expectations in several of them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {

// Components that scene files in these tests name.
enum class Colour { Red, Blue, Green };
}  // namespace egress::testing

// Sits outside egress::testing because a specialization has to be declared in a namespace that
// encloses the template, and comes before the Probe registration, which needs it for the colour
// field.
template <>
struct egress::EnumNames<egress::testing::Colour> {
  // The order here is visible to users: the UnknownEnumMember case expects the message to list
  // "Red, Blue, Green" in this sequence.
  static constexpr std::pair<std::string_view, egress::testing::Colour> items[] = {
      {"Red", egress::testing::Colour::Red},
      {"Blue", egress::testing::Colour::Blue},
      {"Green", egress::testing::Colour::Green}};
};

namespace egress::testing {

// Carries one field of each kind the tests load: numbers, text, vector, enum, list, object
// reference, component reference and list of references. Its lifecycle methods log "<object
// name>.<method>", so a journal line tells which object ran, not which component.
class Probe : public Component {
 public:
  // Shared by every Probe in the process, whichever App owns it. While it is null the lifecycle
  // methods record nothing, which is how the Devices test at the end runs.
  static inline Journal* journal = nullptr;
  int count = 0;
  float speed = 1;
  std::string label;
  Vector3 offset;
  Colour colour = Colour::Red;
  std::vector<int> numbers;
  Ref<GameObject> target;
  Ref<Probe> peer;
  std::vector<Ref<GameObject>> points;
  // Not registered as a field, so a scene file cannot set it; only Awake does.
  bool targetSeenInAwake = false;

 protected:
  void Awake() override {
    // Taken at this moment on purpose. A check of target after loading would pass even if
    // references were filled in after Awake.
    targetSeenInAwake = static_cast<bool>(target);
    if (journal) journal->Add(gameObject().name() + ".Awake");
  }
  void OnEnable() override {
    if (journal) journal->Add(gameObject().name() + ".OnEnable");
  }
  void Start() override {
    if (journal) journal->Add(gameObject().name() + ".Start");
  }
  void OnDestroy() override {
    if (journal) journal->Add(gameObject().name() + ".OnDestroy");
  }
};

// The names given here are the JSON keys. A key that is not listed is refused as an unknown field,
// as the "cont" case in the table shows.
EGRESS_REGISTER_COMPONENT(Probe) {
  // The two numbers bound the accepted value: 3 loads in the Level scene, while 101 is refused as
  // outside 0..100.
  fields.Field("count", &Probe::count, 0, 100)
      .Field("speed", &Probe::speed)
      .Field("label", &Probe::label)
      .Field("offset", &Probe::offset)
      .Field("colour", &Probe::colour)
      .Field("numbers", &Probe::numbers)
      .Field("target", &Probe::target)
      .Field("peer", &Probe::peer)
      .Field("points", &Probe::points);
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Position is the build index: Menu 0, Level 1, Broken 2, Missing 3. No file is written for
// Missing, so it is listed but cannot be read.
constexpr const char* BuildList = R"({"scenes": ["Menu", "Level", "Broken", "Missing"]})";

// Keeper holds the only Probe here, so loading Menu adds journal lines for Keeper alone. Canvas
// serves as the object that should vanish when another scene replaces this one.
constexpr const char* MenuScene = R"({
  "scene": "Menu",
  "objects": [
    {"name": "Keeper", "components": [{"type": "Probe", "label": "keeper"}]},
    {"name": "Canvas", "children": [
      {"name": "Panel", "active": false, "children": [{"name": "Title"}]}
    ]}
  ]
})";

// Holds four Probes once the templates are expanded: Door, Registry and a Lid in each crate. Door
// refers to World/Spawn and Registry, which stand later in the file, so references can only be
// resolved after all objects exist. Crate B must stay last, because a test fetches it as the last
// root object.
constexpr const char* LevelScene = R"({
  "scene": "Level",
  "settings": {"navigation": {"agentRadius": 0.5}},
  "objects": [
    {"name": "World", "position": [10, 0, 0], "rotation": [0, 90, 0], "children": [
      {"name": "Door", "position": [0, 0, 2], "tag": "Door", "layer": "Enemy",
       "components": [{"type": "Probe", "count": 3, "speed": 2.5, "label": "door",
                       "offset": [1, 2, 3], "colour": "Blue", "numbers": [1, 2, 3],
                       "target": "World/Spawn", "peer": "Registry",
                       "points": ["World/Spawn", "World/Door", "Registry"]}]},
      {"name": "Spawn", "position": [0, 0, 5]}
    ]},
    {"name": "Registry", "components": [{"type": "Probe", "label": "registry"}]},
    {"template": "Crate", "name": "Crate A", "position": [1, 0, 1]},
    {"template": "Crate", "name": "Crate B", "position": [2, 0, 2], "active": false}
  ]
})";

// The root's name is only a default that both crates in the Level scene replace, while the tag is
// kept from here. Lid sits one unit above the root, which the placement test relies on.
constexpr const char* CrateTemplate = R"({
  "template": "Crate",
  "object": {"name": "Crate", "tag": "Crate", "children": [
    {"name": "Lid", "position": [0, 1, 0],
     "components": [{"type": "Probe", "label": "lid", "target": ""}]}
  ]}
})";

// Gives each test its own folder, Journal and App, so files a test rewrites do not reach the next
// one. No scene is loaded yet, so tests that count objects start from zero.
class Scenes : public ::testing::Test {
 protected:
  TempDir dir;
  Journal journal;
  std::unique_ptr<App> app;

  void SetUp() override {
    dir.Write("levels/build_list.json", BuildList);
    dir.Write("levels/Menu.json", MenuScene);
    dir.Write("levels/Level.json", LevelScene);
    // Well-formed JSON with a number where the name should be text, so the load fails on content
    // and not on syntax.
    dir.Write("levels/Broken.json", R"({"scene": "Broken", "objects": [{"name": 3}]})");
    dir.Write("levels/templates/Crate.json", CrateTemplate);
    app = std::make_unique<App>(TestOptions(dir));
    // Captured from here on so that tests can search the log for the reason of a refusal.
    app->log().StartCapture();
    Probe::journal = &journal;
  }
  void TearDown() override {
    // The App goes first, while the journal pointer still leads to a live Journal, because
    // destroying objects can run Probe::OnDestroy. Only then is the pointer cleared, as the
    // Journal dies with the fixture.
    app.reset();
    Probe::journal = nullptr;
  }
};

TEST_F(Scenes, LoadBuildsTheFileWithFieldsReferencesAndTemplates) {
  ASSERT_TRUE(app->scenes().LoadScene("Level"));
  EXPECT_EQ(app->scenes().GetActiveScene().name, "Level");
  // An assertion rather than an expectation, since the next line dereferences the pointer.
  ASSERT_NE(app->scenes().ActiveSceneSettings(), nullptr);
  EXPECT_EQ((*app->scenes().ActiveSceneSettings())["navigation"]["agentRadius"], 0.5);
  EXPECT_EQ(app->scenes().GetActiveScene().buildIndex, 1);

  GameObject* door = app->Find("World/Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->tag(), "Door");
  EXPECT_EQ(door->layer(), layers::Enemy);
  // Local (0,0,2) under a parent at x=10 turned 90 degrees to the right.
  Vector3 p = door->transform().position();
  // The turn carries the child's local +z onto world +x, so x is 10 + 2 = 12 and z is 0. The
  // tolerance absorbs rounding in the rotation.
  EXPECT_NEAR(p.x, 12, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);

  auto* probe = door->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 3);
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->label, "door");
  EXPECT_EQ(probe->offset, Vector3(1, 2, 3));
  EXPECT_EQ(probe->colour, Colour::Blue);
  EXPECT_THAT(probe->numbers, ElementsAre(1, 2, 3));
  EXPECT_EQ(probe->target.Get(), app->Find("World/Spawn"));
  // The file names the object "Registry", but the field is a Ref<Probe>, so it must resolve to the
  // component on that object.
  EXPECT_EQ(probe->peer.Get(), app->Find("Registry")->GetComponent<Probe>());
  ASSERT_EQ(probe->points.size(), 3u);
  EXPECT_EQ(probe->points[2].Get(), app->Find("Registry"));
  EXPECT_TRUE(probe->targetSeenInAwake) << "references are set before anything wakes";

  // Template copies keep the template's content and take the scene's overrides; paths in a
  // template start at its root.
  GameObject* crateA = app->Find("Crate A");
  ASSERT_NE(crateA, nullptr);
  EXPECT_EQ(crateA->tag(), "Crate");
  EXPECT_EQ(crateA->transform().position(), Vector3(1, 0, 1));
  auto* lid = crateA->transform().Find("Lid")->gameObject().GetComponent<Probe>();
  EXPECT_EQ(lid->target.Get(), crateA);
  EXPECT_EQ(app->Find("Crate B"), nullptr) << "inactive objects are not found";
  // Find skips inactive objects, so Crate B is reached through the scene's root list, where file
  // order puts it last.
  GameObject* crateB = app->RootObjects(app->scenes().GetActiveScene().handle).back();
  EXPECT_EQ(crateB->name(), "Crate B");
  // Nothing in the template switches Lid off; it is inactive in the hierarchy because its parent
  // is.
  EXPECT_FALSE(crateB->transform().Find("Lid")->gameObject().activeInHierarchy());
}

TEST_F(Scenes, EveryAwakeOfAFileRunsBeforeTheFirstOnEnableAndStartWaitsForTheFrame) {
  app->scenes().LoadScene("Level");
  // Within each phase the order follows the file: World's child, then Registry, then Crate A.
  // There is one Lid and not two because Crate B is inactive, and its Lid neither wakes nor
  // enables.
  EXPECT_THAT(journal.lines, ElementsAre("Door.Awake", "Registry.Awake", "Lid.Awake",
                                         "Door.OnEnable", "Registry.OnEnable", "Lid.OnEnable"));
  journal.Clear();
  // The load itself ran no Start; the first frame does, in the same order as Awake.
  app->Step(0.016);
  EXPECT_THAT(journal.lines, ElementsAre("Door.Start", "Registry.Start", "Lid.Start"));
}

TEST_F(Scenes, LoadNotifiesChangeBeforeLoadedAndKeepsSurvivors) {
  app->scenes().LoadScene("Menu");
  GameObject* keeper = app->Find("Keeper");
  app->DontDestroyOnLoad(keeper);
  std::vector<std::string> events;
  // Subscribed after Menu has loaded, so that first load leaves nothing in events.
  app->scenes().activeSceneChanged.Subscribe([&](Scene from, Scene to) {
    events.push_back("changed " + from.name + " -> " + to.name);
    // At this point the old scene's objects still exist.
    events.push_back(app->Find("Canvas") ? "old still there" : "old gone");
  });
  app->scenes().sceneLoaded.Subscribe([&](Scene s, LoadSceneMode) {
    events.push_back("loaded " + s.name);
    events.push_back(app->Find("Canvas") ? "old still there" : "old gone");
  });
  // Lets Keeper's pending Start run before the journal is cleared. Otherwise that line would turn
  // up later and spoil the check that the load left Keeper alone.
  app->Step(0.016);
  journal.Clear();
  ASSERT_TRUE(app->scenes().LoadScene("Level"));
  // Canvas is the witness: it is still found when the active scene changes and gone by the time
  // sceneLoaded is raised.
  EXPECT_THAT(events,
              ElementsAre("changed Menu -> Level", "old still there", "loaded Level", "old gone"));
  EXPECT_EQ(app->Find("Keeper"), keeper);
  EXPECT_EQ(app->Find("Canvas"), nullptr);
  // No line at all means Keeper was neither destroyed nor woken or enabled a second time.
  EXPECT_THAT(journal.With("Keeper"), ::testing::IsEmpty());
}

TEST_F(Scenes, LoadAskedForDuringAFrameHappensAtItsEnd) {
  // Asks for the load once and then reads the active scene within the same Update, so
  // sceneInUpdate shows whether the switch happened at the call or later.
  class Loader : public Component {
   protected:
    void Update() override {
      if (!asked) app().scenes().LoadScene("Level");
      asked = true;
      sceneInUpdate = app().scenes().GetActiveScene().name;
    }
    bool asked = false;

   public:
    std::string sceneInUpdate;
  };
  app->scenes().LoadScene("Menu");
  GameObject* keeper = app->Find("Keeper");
  // Loader lives on Keeper, which has to survive the load; otherwise the loader pointer read after
  // the step would dangle.
  app->DontDestroyOnLoad(keeper);
  auto* loader = keeper->AddComponent<Loader>();
  app->Step(0.016);
  EXPECT_EQ(loader->sceneInUpdate, "Menu");
  EXPECT_EQ(app->scenes().GetActiveScene().name, "Level");
}

TEST_F(Scenes, AsyncLoadReportsProgressOverFrames) {
  app->scenes().LoadScene("Menu");
  // Called between frames, yet nothing moves until Step: progress goes 0, then 0.9 after one step
  // with Menu still active, then 1 after the second, which is the one that switches scenes.
  auto op = app->scenes().LoadSceneAsync("Level");
  bool completed = false;
  op->completed.Subscribe([&] { completed = true; });
  EXPECT_FLOAT_EQ(op->progress, 0);
  app->Step(0.016);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(app->scenes().GetActiveScene().name, "Menu");
  app->Step(0.016);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress, 1);
  EXPECT_TRUE(op->error.empty());
  EXPECT_EQ(app->scenes().GetActiveScene().name, "Level");
}

TEST_F(Scenes, RefusedLoadsLeaveTheCurrentSceneAndSayWhy) {
  app->scenes().LoadScene("Menu");
  // Four ways to fail: a name not listed, an index past the last entry (8, where the list ends at
  // 3), a file with bad content, and a listed scene without a file.
  struct Case {
    std::function<bool()> load;
    const char* logged;
  } cases[] = {
      {[&] { return app->scenes().LoadScene("Nowhere"); },
       "Scene 'Nowhere' couldn't be loaded because it is not in the build list"},
      {[&] { return app->scenes().LoadScene(8); },
       "Scene with build index 8 couldn't be loaded because it is not in the build list"},
      {[&] { return app->scenes().LoadScene("Broken"); }, "Scene 'Broken' couldn't be loaded"},
      {[&] { return app->scenes().LoadScene("Missing"); }, "Missing.json: cannot be read"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a message left by an earlier one cannot satisfy the check.
    app->log().ClearCaptured();
    EXPECT_FALSE(c.load()) << c.logged;
    EXPECT_TRUE(app->log().Contains(c.logged)) << c.logged;
    EXPECT_EQ(app->scenes().GetActiveScene().name, "Menu");
    // Keeper still being there shows that the old scene is not torn down before the new one is
    // known to be good.
    EXPECT_NE(app->Find("Keeper"), nullptr);
  }
  // A load refused up front comes back already done, without a Step, and carries its reason in
  // error.
  auto op = app->scenes().LoadSceneAsync(8);
  EXPECT_TRUE(op->isDone);
  EXPECT_THAT(op->error, HasSubstr("not in the build list"));
}

// A tool names a file kept outside the levels folder: that file is what loads, sync or
// async, under the scene's name, with the folder's templates; the folder's scene of the
// same name stays unread, and a name the build list lacks joins it.
TEST_F(Scenes, ASceneFileKeptElsewhereLoadsInsteadOfTheFoldersOne) {
  std::string edited = LevelScene;
  // Only the first "Crate A" in the text is replaced, which is the scene's name for that copy; the
  // template stays untouched.
  edited.replace(edited.find("Crate A"), 7, "Crate Z");
  app->scenes().SetSceneFile("Level", dir.Write("elsewhere/Level.json", edited));
  ASSERT_TRUE(app->scenes().LoadScene("Level"));
  EXPECT_EQ(app->Find("Crate A"), nullptr) << "the folder's Level.json is not read";
  GameObject* crate = app->Find("Crate Z");
  ASSERT_NE(crate, nullptr);
  EXPECT_NE(crate->transform().Find("Lid"), nullptr) << "templates come from the levels folder";
  // Pointing a listed name at another file keeps its place in the build list.
  EXPECT_EQ(app->scenes().GetActiveScene().buildIndex, 1);

  app->scenes().SetSceneFile(
      "Draft",
      dir.Write("elsewhere/Draft.json", R"({"scene": "Draft", "objects": [{"name": "D"}]})"));
  // The list had four entries, 0 to 3, so the new name takes index 4.
  EXPECT_EQ(app->scenes().BuildIndexOf("Draft"), 4);
  auto op = app->scenes().LoadSceneAsync("Draft");
  // Two steps, because an async load finishes on the second.
  app->Step(0.02);
  app->Step(0.02);
  EXPECT_TRUE(op->isDone) << op->error;
  EXPECT_NE(app->Find("D"), nullptr);

  app->scenes().SetSceneFile("Gone", dir.path() / "elsewhere/Gone.json");
  app->log().ClearCaptured();
  EXPECT_FALSE(app->scenes().LoadScene("Gone"));
  EXPECT_TRUE(app->log().Contains("elsewhere/Gone.json: cannot be read"));
}

// The devices of one process parse a level file once and build from the same document;
// a file whose bytes changed since is parsed again, and a file that went bad is refused.
TEST_F(Scenes, AFileReadAgainIsParsedAgainOnlyWhenItsBytesChanged) {
  LoadContext context;
  std::filesystem::path file = dir.path() / "levels/Level.json";
  auto first = SceneAsset::Read(file, context);
  // Compared by pointer below: equal bytes must yield the very same document, not merely an equal
  // one.
  auto again = SceneAsset::Read(file, context);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first) << "the same bytes give the same document";

  // A second device over the same folder. It shares the parsed document with the first, but the
  // objects built from it are its own.
  App second(TestOptions(dir, "second"));
  ASSERT_TRUE(app->scenes().LoadScene("Level"));
  ASSERT_TRUE(second.scenes().LoadScene("Level"));
  EXPECT_NE(app->Find("Crate A"), nullptr);
  EXPECT_NE(second.Find("Crate A"), nullptr);
  EXPECT_NE(app->Find("Crate A"), second.Find("Crate A")) << "each device builds its own objects";

  // Edited in place, to the same length: the new text is what loads.
  std::string edited = LevelScene;
  // "Crate Z" is as long as "Crate A", so a comparison of file sizes alone would miss this edit.
  edited.replace(edited.find("Crate A"), 7, "Crate Z");
  dir.Write("levels/Level.json", edited);
  auto changed = SceneAsset::Read(file, context);
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed, first);
  ASSERT_TRUE(second.scenes().LoadScene("Level"));
  EXPECT_NE(second.Find("Crate Z"), nullptr);
  EXPECT_EQ(second.Find("Crate A"), nullptr);

  // Cut off after the "objects" key, so the text is no longer valid JSON.
  dir.Write("levels/Level.json", R"({"scene": "Level", "objects": )");
  // A fresh context, so the first problem it lists comes from this read.
  LoadContext broken;
  EXPECT_EQ(SceneAsset::Read(file, broken), nullptr);
  ASSERT_TRUE(broken.HasProblems());
  EXPECT_THAT(broken.Problems().front().Text(), HasSubstr("malformed JSON"));
  second.log().StartCapture();
  EXPECT_FALSE(second.scenes().LoadScene("Level"));
  EXPECT_EQ(second.scenes().GetActiveScene().name, "Level");
  EXPECT_NE(second.Find("Crate Z"), nullptr) << "the scene loaded before stays";
}

TEST_F(Scenes, TemplatesInstantiateAtAPlaceAndUnderAParent) {
  app->scenes().LoadScene("Menu");
  GameObject* canvas = app->Find("Canvas");
  GameObject* crate =
      app->Instantiate("Crate", {5, 0, 5}, Quaternion::Euler(0, 180, 0), &canvas->transform());
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->parent(), canvas);
  EXPECT_EQ(crate->transform().position(), Vector3(5, 0, 5));
  Vector3 lid = crate->transform().Find("Lid")->position();
  // Lid is one unit above a root placed at height 0, and a turn about the vertical axis leaves
  // height unchanged, so y is 1.
  EXPECT_NEAR(lid.y, 1, 1e-5);
  EXPECT_EQ(app->Instantiate("NoSuchThing", {}, {}), nullptr);
  EXPECT_TRUE(app->log().Contains("Cannot instantiate template 'NoSuchThing'"));
  // Seen from the templates folder this would lead to levels/Level.json, a file that does exist.
  EXPECT_EQ(app->Instantiate("../Level", {}, {}), nullptr) << "a template name is no path";
}

TEST_F(Scenes, ObjectsFoundByTypeTagAndName) {
  app->scenes().LoadScene("Level");
  // The three are on Door, Registry and Crate A's Lid; passing true adds the Lid of Crate B.
  EXPECT_EQ(app->FindObjectsOfType<Probe>().size(), 3u);  // Crate B is inactive
  EXPECT_EQ(app->FindObjectsOfType<Probe>(true).size(), 4u);
  EXPECT_EQ(app->FindWithTag("Door"), app->Find("World/Door"));
  // Both crates carry the tag, but the search leaves out the inactive one.
  EXPECT_EQ(app->FindGameObjectsWithTag("Crate").size(), 1u);
  GameObject* world = app->Find("World");
  EXPECT_EQ(world->GetComponentInChildren<Probe>()->label, "door");
  // The search starts at the object itself: Door has a Probe and its parent World has none.
  EXPECT_EQ(app->Find("World/Door")->GetComponentInParent<Probe>()->label, "door");
  // Neither Spawn nor World has a Probe, and the one on the sibling Door does not count.
  EXPECT_EQ(app->Find("World/Spawn")->GetComponentInParent<Probe>(), nullptr);
}

// What every broken file must say. Each line names the file, the object, the component
// and the field where they apply.
struct BadFile {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  const char* text;
  // Matched as a substring, so a row may quote only the part that matters.
  const char* message;
};

class BadFiles : public Scenes, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreRefusedWithAMessageThatSaysWhere) {
  LoadContext context;
  // Yields null when the text itself is refused. Other faults, such as an unknown component, may
  // only surface in Build, and both stages report into the same context.
  auto asset = SceneAsset::Parse(GetParam().text, "bad.json", context);
  if (asset) {
    SceneBuilder builder(*app, context);
    EXPECT_FALSE(builder.Build(*asset, app->scenes().GetActiveScene().handle));
    // A failed Build can leave objects it had already made; dropping them here comes before the
    // check that none remain.
    builder.Discard();
  }
  ASSERT_TRUE(context.HasProblems());
  // Problems are joined because one file may report several, and the expected text may be in any
  // of them.
  std::string all;
  for (const auto& p : context.Problems())
    all += p.Text() + "\n";
  EXPECT_THAT(all, HasSubstr(GetParam().message));
  EXPECT_EQ(app->ObjectCount(), 0u) << "a broken file leaves nothing behind";
  EXPECT_TRUE(journal.lines.empty()) << "nothing of a broken file wakes";
}

// Wraps object text in a minimal scene by joining adjacent string literals, so body must be a
// string literal. Commas inside the literal do not split the macro argument.
#define OBJ(body) R"({"scene": "S", "objects": [)" body "]}"
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadFile{"Malformed", R"({"scene": "S", "objects": [)", "bad.json: malformed JSON at byte"},
        BadFile{"NotAnObject", "[1, 2]", "bad.json: expected an object"},
        BadFile{"NumberTooLarge",
                R"({"scene": "S", "objects": [{"name": "A", "position": [5e999, 0, 0]}]})",
                "bad.json: malformed JSON"},
        BadFile{"NewerSceneFormat", R"({"scene": "S", "format": 2, "objects": []})",
                "bad.json: format 2 is newer than this build reads (up to 1)"},
        BadFile{"NewerTemplateFormat", R"({"template": "T", "format": 7, "object": {"name": "R"}})",
                "bad.json: format 7 is newer than this build reads (up to 1)"},
        BadFile{"FormatNotANumber", R"({"scene": "S", "format": "1", "objects": []})",
                "\"format\" must be a whole number from 1, not \"1\""},
        BadFile{"NoName", R"({"objects": []})", "names neither a \"scene\" nor a \"template\""},
        BadFile{"UnknownTopKey", R"({"scene": "S", "objects": [], "lights": 1})",
                "unknown key \"lights\" at the top"},
        BadFile{"ObjectWithoutName", OBJ(R"({"tag": "x"})"), "object '?': every object needs"},
        BadFile{"UnknownObjectKey", OBJ(R"({"name": "A", "colour": 1})"),
                "object 'A': unknown key \"colour\""},
        BadFile{"UnknownLayer", OBJ(R"({"name": "A", "layer": "Monsters"})"),
                "object 'A': unknown layer \"Monsters\""},
        BadFile{"BadPosition", OBJ(R"({"name": "A", "position": [1, 2]})"),
                "object 'A': expected an array of 3 numbers, got 2 elements"},
        BadFile{"UnknownComponent", OBJ(R"({"name": "A", "components": [{"type": "Nope"}]})"),
                "object 'A': component 'Nope': unknown component type"},
        BadFile{"UnknownField",
                OBJ(R"({"name": "A", "components": [{"type": "Probe", "cont": 1}]})"),
                "object 'A': component 'Probe': field 'cont': unknown field"},
        BadFile{"WrongType",
                OBJ(R"({"name": "A", "components": [{"type": "Probe", "count": "three"}]})"),
                "component 'Probe': field 'count': expected an integer, got string"},
        BadFile{"OutOfRange",
                OBJ(R"({"name": "A", "components": [{"type": "Probe", "count": 101}]})"),
                "field 'count': value 101 is outside 0..100"},
        BadFile{"UnknownEnumMember",
                OBJ(R"({"name": "A", "components": [{"type": "Probe", "colour": "Pink"}]})"),
                "field 'colour': unknown value \"Pink\" (one of: Red, Blue, Green)"},
        BadFile{"DanglingReference", OBJ(R"({"name": "A", "children": [{"name": "B", "components": [
                      {"type": "Probe", "target": "A/C"}]}]})"),
                "object 'A/B': component 'Probe': field 'target': refers to 'A/C', which does "
                "not exist"},
        BadFile{
            "ReferenceToObjectWithoutTheComponent",
            OBJ(R"({"name": "A", "components": [{"type": "Probe", "peer": "B"}]}, {"name": "B"})"),
            "field 'peer': object 'B' has no Probe"},
        BadFile{"MissingTemplate", OBJ(R"({"template": "Ghost"})"),
                "templates/Ghost.json: cannot be read"},
        BadFile{"BadChildList", OBJ(R"({"name": "A", "children": {"name": "B"}})"),
                "object 'A': \"children\" must be an array"}),
    [](const auto& p) { return std::string(p.param.name); });
#undef OBJ

TEST_F(Scenes, ABuildListOfANewerFormatIsRefusedAndTheOldOneKept) {
  const int before = app->scenes().BuildIndexOf("Level");
  // Without this, a Level missing from the start would give -1 both before and after, and the
  // comparison below would pass for nothing.
  ASSERT_GE(before, 0);
  dir.Write("levels/newer_build_list.json", R"({"format": 2, "scenes": ["Other"]})");
  std::string error;
  EXPECT_FALSE(app->scenes().LoadBuildList(dir.path() / "levels/newer_build_list.json", &error));
  EXPECT_THAT(error, HasSubstr("newer_build_list.json: format 2 is newer than this build reads"));
  EXPECT_EQ(app->scenes().BuildIndexOf("Level"), before);
  EXPECT_EQ(app->scenes().BuildIndexOf("Other"), -1);

  // Stating format 1 is accepted, just as leaving the format out is in the fixture's own list.
  dir.Write("levels/versioned_build_list.json", R"({"format": 1, "scenes": ["Level"]})");
  EXPECT_TRUE(app->scenes().LoadBuildList(dir.path() / "levels/versioned_build_list.json", &error))
      << error;
}

TEST_F(Scenes, TemplateThatContainsItselfIsRefused) {
  // Each copy of Loop asks for another as its child, so only a limit on nesting depth ends the
  // expansion.
  dir.Write("levels/templates/Loop.json",
            R"({"template": "Loop", "object": {"name": "L", "children": [{"template": "Loop"}]}})");
  EXPECT_EQ(app->Instantiate("Loop", {}, {}), nullptr);
  EXPECT_TRUE(app->log().Contains("nest deeper than"));
  // The levels built before the limit was reached must be removed too.
  EXPECT_EQ(app->ObjectCount(), 0u);
}

// Two devices run in one process with different scenes and frame times, to show that clock,
// objects, active scene, current App and singletons belong to each App. It builds its own folder
// because the fixture has a single App.
TEST(Devices, TwoAppsShareNothing) {
  TempDir dir;
  dir.Write("levels/build_list.json", BuildList);
  dir.Write("levels/Menu.json", MenuScene);
  dir.Write("levels/Level.json", LevelScene);
  dir.Write("levels/templates/Crate.json", CrateTemplate);
  App phone(TestOptions(dir, "phone"));
  App tablet(TestOptions(dir, "tablet"));
  phone.scenes().LoadScene("Level");
  tablet.scenes().LoadScene("Menu");

  class Counter : public Component {
   public:
    int updates = 0;
    App* seen = nullptr;

   protected:
    void Update() override {
      ++updates;
      // Recorded inside Update, since the current App is only set while a frame is running.
      seen = App::Current();
    }
  };
  auto* a = phone.CreateObject("C")->AddComponent<Counter>();
  auto* b = tablet.CreateObject("C")->AddComponent<Counter>();
  // Frames alternate, so state leaking from one device would show up in the other. With the extra
  // phone step, phone makes 4 updates and reaches 4 x 0.1 = 0.4 s, while tablet makes 3 and
  // reaches 3 x 0.05 = 0.15 s.
  for (int i = 0; i < 3; ++i) {
    phone.Step(0.1);
    tablet.Step(0.05);
  }
  phone.Step(0.1);
  EXPECT_EQ(a->updates, 4);
  EXPECT_EQ(b->updates, 3);
  EXPECT_EQ(a->seen, &phone);
  EXPECT_EQ(b->seen, &tablet);
  EXPECT_NEAR(phone.Time().time, 0.4, 1e-9);
  EXPECT_NEAR(tablet.Time().time, 0.15, 1e-9);
  EXPECT_EQ(phone.scenes().GetActiveScene().name, "Level");
  EXPECT_EQ(tablet.scenes().GetActiveScene().name, "Menu");
  EXPECT_EQ(phone.Find("Keeper"), nullptr);
  EXPECT_NE(tablet.Find("Keeper"), nullptr);
  EXPECT_EQ(App::Current(), nullptr) << "no device is current between frames";
  // Slots are keyed by type within an App, so filling the phone's slot must leave the tablet's
  // slot for the same type empty.
  phone.SingletonSlot(typeid(Counter)) = a;
  EXPECT_FALSE(tablet.SingletonSlot(typeid(Counter)));
}

}  // namespace
}  // namespace egress::testing
