/*
 * Loads a whole menu from a scene file and works it through UiDriver, as a player would, by object
 * paths. The controls call MenuProbe through the bindings written in the file, and the tests read
 * its list to see which calls came, in what order and with which arguments. A second group feeds
 * broken bindings to the scene validator and checks the reason it gives for each. The method names
 * registered for MenuProbe tie the three together: the file, the bindings and the expected
 * messages all use them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine/SceneValidator.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiMethods.h"

namespace egress::ui {

// The menu controller the scene's controls call; it writes down every call it gets.
class MenuProbe : public Component {
 public:
  // In the order of arrival, which several tests rely on.
  std::vector<std::string> calls;

  void Note(const std::string& what) { calls.push_back(what); }
  void SetGameMode(int mode) { calls.push_back("mode " + std::to_string(mode)); }
  void SetVolume(float volume) {
    // Streamed rather than turned into a string with std::to_string, so that 0.25 reads "0.25" and
    // not "0.250000".
    std::ostringstream s;
    s << "volume " << volume;
    calls.push_back(s.str());
  }
  void SetName(const std::string& name) { calls.push_back("name " + name); }
  void SetRegion(int region) { calls.push_back("region " + std::to_string(region)); }
  // Gets the Text component of the object that the binding names, and notes its text; the question
  // mark stands for a null label.
  void LoadLevel(Text* label) { calls.push_back("level " + (label ? label->text : "?")); }
};

EGRESS_REGISTER_COMPONENT(MenuProbe) {}

// The parameter type of a method decides which argument a binding may give: "int" for SetGameMode,
// "string" for Note, "object" for LoadLevel.
EGRESS_REGISTER_UI_METHODS(MenuProbe) {
  methods.Method("Note", &MenuProbe::Note)
      .Method("SetGameMode", &MenuProbe::SetGameMode)
      .Method("SetVolume", &MenuProbe::SetVolume)
      .Method("SetName", &MenuProbe::SetName)
      .Method("SetRegion", &MenuProbe::SetRegion)
      .Method("LoadLevel", &MenuProbe::LoadLevel);
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Two panels share one canvas: Start is shown and Levels begins inactive. Play and Back swap them
// by hiding one and showing the other. The volume, name and region bindings give no argument,
// because their events supply the value. Objects are referred to by their path from the root, so
// renaming one here means changing the bindings and the tests that mention it.
constexpr const char* MenuSceneFile = R"({
  "scene": "Menu",
  "objects": [
    {"name": "Menu", "components": [{"type": "MenuProbe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Start", "children": [
        {"name": "Title", "components": [
          {"type": "Text", "text": "<color=#FFFF00>egress</color> menu", "fontSize": 48}]},
        {"name": "Play", "components": [
          {"type": "Image"},
          {"type": "Button", "onClick": [
            {"target": "Canvas/Start", "method": "GameObject.SetActive", "bool": false},
            {"target": "Canvas/Levels", "method": "GameObject.SetActive", "bool": true},
            {"target": "Menu", "method": "MenuProbe.Note", "string": "play"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Play"}]}]},
        {"name": "Hard", "components": [
          {"type": "Button", "onClick": [
            {"target": "Menu", "method": "MenuProbe.SetGameMode", "int": 3}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Hard"}]}]},
        {"name": "Shop", "components": [
          {"type": "Button", "interactable": false, "onClick": [
            {"target": "Menu", "method": "MenuProbe.Note", "string": "shop"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Shop"}]}]},
        {"name": "Volume", "components": [
          {"type": "Slider", "value": 0.7, "onValueChanged": [
            {"target": "Menu", "method": "MenuProbe.SetVolume"}]}]},
        {"name": "Name", "components": [
          {"type": "InputField", "characterLimit": 12, "textComponent": "Canvas/Start/Name/Text",
           "placeholder": "Canvas/Start/Name/Hint",
           "onEndEdit": [{"target": "Menu", "method": "MenuProbe.SetName"}]}],
         "children": [
          {"name": "Text", "components": [{"type": "Text"}]},
          {"name": "Hint", "components": [{"type": "Text", "text": "Enter a name"}]}]},
        {"name": "Region", "components": [
          {"type": "Dropdown", "options": ["Asia", "Europe", {"text": "USA", "image": "flag"}],
           "captionText": "Canvas/Start/Region/Label",
           "onValueChanged": [{"target": "Menu", "method": "MenuProbe.SetRegion"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text"}]}]}
      ]},
      {"name": "Levels", "active": false, "children": [
        {"name": "Level 1", "components": [
          {"type": "Button", "onClick": [{"target": "Menu", "method": "MenuProbe.LoadLevel",
                                          "object": "Canvas/Levels/Level 1/Label"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "1"}]}]},
        {"name": "Level 2", "components": [
          {"type": "Button", "onClick": [{"target": "Menu", "method": "MenuProbe.LoadLevel",
                                          "object": "Canvas/Levels/Level 2/Label"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "2"}]}]},
        {"name": "Back", "components": [
          {"type": "Button", "onClick": [
            {"target": "Canvas/Levels", "method": "GameObject.SetActive", "bool": false},
            {"target": "Canvas/Start", "method": "GameObject.SetActive", "bool": true}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Back"}]}]}
      ]}
    ]}
  ]
})";

// Starts every test with the menu freshly loaded from a temporary folder.
class MenuScene : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // The order of the members matters: destruction runs backwards, so the driver goes before the
  // app it was built on, and the app before its folder.
  std::unique_ptr<App> app;
  std::unique_ptr<UiDriver> driver;
  // Owned by the app through its object, so it is not freed here.
  MenuProbe* menu = nullptr;

  void SetUp() override {
    // The build list names the scene, and the scene's own file stands next to it.
    dir.Write("levels/build_list.json", R"({"scenes": ["Menu"]})");
    dir.Write("levels/Menu.json", MenuSceneFile);
    app = std::make_unique<App>(testing::TestOptions(dir));
    app->log().StartCapture();
    // A fatal failure in SetUp skips the test body, so no test runs with a null driver or menu.
    ASSERT_TRUE(app->scenes().LoadScene("Menu"));
    app->Step(1.0 / 60);
    driver = std::make_unique<UiDriver>(*app);
    menu = app->Find("Menu")->GetComponent<MenuProbe>();
  }

  // Joins path and text in one line each, so a single comparison covers which texts are visible,
  // what they say and their order.
  std::vector<std::string> VisibleTextContents() const {
    std::vector<std::string> out;
    for (const auto& t : driver->VisibleTexts())
      out.push_back(t.path + ": " + t.text);
    return out;
  }
};

TEST_F(MenuScene, ShowsOnlyTheTextsAndButtonsOfActiveObjects) {
  // The hint is listed because the name is still empty, and the region's label shows the first
  // option although the file gives it no text. Labels of the inactive level panel are missing.
  EXPECT_THAT(VisibleTextContents(),
              ElementsAre("Canvas/Start/Title: <color=#FFFF00>egress</color> menu",
                          "Canvas/Start/Play/Label: Play", "Canvas/Start/Hard/Label: Hard",
                          "Canvas/Start/Shop/Label: Shop", "Canvas/Start/Name/Hint: Enter a name",
                          "Canvas/Start/Region/Label: Asia"));
  // Shop's label is visible, but the button is not interactable and therefore not clickable.
  EXPECT_THAT(driver->ClickableButtons(), ElementsAre("Canvas/Start/Play", "Canvas/Start/Hard"));
}

TEST_F(MenuScene, ButtonsThatCannotBeWorkedDoNothingAndSayWhy) {
  // Four ways for a click to fail, each with its own message: not interactable, inactive through a
  // closed panel, no such object, and an object without a button. The empty list after them shows
  // that no bound call ran.
  DriverResult shop = driver->Click("Canvas/Start/Shop");
  EXPECT_FALSE(shop);
  EXPECT_EQ(shop.error, "Button 'Canvas/Start/Shop' is not interactable");
  DriverResult level = driver->Click("Canvas/Levels/Level 1");
  EXPECT_FALSE(level);
  EXPECT_EQ(level.error, "object 'Canvas/Levels/Level 1' is inactive");
  EXPECT_EQ(driver->Click("Canvas/Start/Nothing").error, "no object 'Canvas/Start/Nothing'");
  EXPECT_EQ(driver->Click("Canvas/Start/Title").error, "object 'Canvas/Start/Title' has no Button");
  EXPECT_THAT(menu->calls, IsEmpty());

  // A disabled button component, and a button enabled again, on an active object.
  auto* hard = driver->FindObject("Canvas/Start/Hard")->GetComponent<Button>();
  // Disabling the component is separate from making it non-interactable, but it stops the click in
  // the same way.
  hard->set_enabled(false);
  EXPECT_FALSE(driver->Click("Canvas/Start/Hard"));
  hard->set_enabled(true);
  EXPECT_TRUE(driver->Click("Canvas/Start/Hard"));
  EXPECT_THAT(menu->calls, ElementsAre("mode 3"));
}

TEST_F(MenuScene, ClickingThroughSwitchesPanelsAndPassesArguments) {
  ASSERT_TRUE(driver->Click("Canvas/Start/Hard"));
  // The first of the three calls hides the panel that holds this very button; the remaining two
  // still run.
  ASSERT_TRUE(driver->Click("Canvas/Start/Play"));
  // The calls run in the file's order: both panels switched before the note.
  EXPECT_FALSE(driver->FindObject("Canvas/Start")->activeSelf());
  EXPECT_TRUE(driver->FindObject("Canvas/Levels")->activeSelf());
  EXPECT_THAT(VisibleTextContents(),
              ElementsAre("Canvas/Levels/Level 1/Label: 1", "Canvas/Levels/Level 2/Label: 2",
                          "Canvas/Levels/Back/Label: Back"));
  EXPECT_FALSE(driver->Click("Canvas/Start/Hard")) << "its panel is closed";

  ASSERT_TRUE(driver->Click("Canvas/Levels/Level 2"));
  // Leaves no entry in the list, since its two calls go to GameObject.SetActive and not to the
  // probe.
  ASSERT_TRUE(driver->Click("Canvas/Levels/Back"));
  EXPECT_TRUE(driver->FindObject("Canvas/Start")->activeSelf());
  ASSERT_TRUE(driver->Click("Canvas/Start/Play"));
  ASSERT_TRUE(driver->Click("Canvas/Levels/Level 1"));
  // One entry per click that reaches the probe; the refused click on Hard added no second "mode
  // 3".
  EXPECT_THAT(menu->calls, ElementsAre("mode 3", "play", "level 2", "play", "level 1"));
}

TEST_F(MenuScene, SliderFieldAndListPassTheirValues) {
  auto* volume = driver->FindObject("Canvas/Start/Volume")->GetComponent<Slider>();
  // The value comes from the file. Loading it made no call, as the final list starts with 0.25.
  EXPECT_FLOAT_EQ(volume->value(), 0.7f);
  ASSERT_TRUE(driver->SetSlider("Canvas/Start/Volume", 0.25f));
  ASSERT_TRUE(driver->SetSlider("Canvas/Start/Volume", 0.25f));  // no change, no call
  ASSERT_TRUE(driver->SetSlider("Canvas/Start/Volume", 7));      // held at the top

  // Twelve characters are kept, and the twelfth is the space after "long", so the expected strings
  // end in a space. The single name entry shows that the field reports the finished edit and not
  // each letter.
  ASSERT_TRUE(driver->Enter("Canvas/Start/Name", "A very long player name"));
  EXPECT_EQ(driver->TextAt("Canvas/Start/Name"), "A very long ");
  EXPECT_THAT(VisibleTextContents(), ::testing::Contains("Canvas/Start/Name/Text: A very long "));
  EXPECT_THAT(VisibleTextContents(), ::testing::Not(::testing::Contains(HasSubstr("Enter a name"))))
      << "the placeholder hides once there is text";

  // Choosing by text finds the option's index, 2, which is what the call receives. This option is
  // written as an object with an image, and its text is found all the same.
  ASSERT_TRUE(driver->Choose("Canvas/Start/Region", "USA"));
  EXPECT_EQ(driver->TextAt("Canvas/Start/Region"), "USA");
  // An index past the end is refused by the driver, and so is an unknown text; neither adds a call
  // to the list.
  EXPECT_FALSE(driver->Choose("Canvas/Start/Region", 3));
  EXPECT_FALSE(driver->Choose("Canvas/Start/Region", "Mars"));
  EXPECT_THAT(menu->calls, ElementsAre("volume 0.25", "volume 1", "name A very long ", "region 2"));
}

// Broken bindings are refused when the scene is read, each naming what is wrong.
TEST(MenuSceneFiles, BrokenCallsAreRefusedWithTheirReason) {
  // A faulty onClick value as it would stand in the file, and a part of the message it should
  // cause.
  struct Case {
    const char* onClick;
    const char* problem;
  };
  // The faults run from the method's name and its argument over the objects involved to the shape
  // of the call itself. A missing int is an error here because a click brings no value to fill in,
  // and "3" as a string is not turned into a number. An argument object must have the component
  // that the method takes, just as the target must.
  const Case cases[] = {
      {R"([{"target": "Menu", "method": "MenuProbe.Nope"}])", "no UI method 'MenuProbe.Nope'"},
      {R"([{"target": "Menu", "method": "MenuProbe.SetGameMode"}])",
       "'MenuProbe.SetGameMode' takes int: give \"int\""},
      {R"([{"target": "Menu", "method": "MenuProbe.SetGameMode", "string": "3"}])",
       "'MenuProbe.SetGameMode' takes int, not string"},
      {R"([{"target": "Menu", "method": "GameObject.SetActive", "bool": "yes"}])",
       "expected true or false"},
      {R"([{"target": "Canvas", "method": "MenuProbe.Note", "string": "x"}])",
       "object 'Canvas' has no MenuProbe"},
      {R"([{"target": "Nowhere", "method": "MenuProbe.Note", "string": "x"}])",
       "refers to 'Nowhere', which does not exist"},
      {R"([{"target": "Menu", "method": "MenuProbe.LoadLevel", "object": "Canvas"}])",
       "object 'Canvas' has no Text"},
      {R"([{"target": "Menu", "method": "MenuProbe.Note", "string": "x", "int": 3}])",
       "a call takes at most one argument"},
      {R"([{"target": "Menu", "method": "MenuProbe.Note", "text": "x"}])",
       "unknown key \"text\" in a call"},
      {R"([{"method": "MenuProbe.Note", "string": "x"}])", "a call needs \"target\""},
      {R"({"target": "Menu", "method": "MenuProbe.Note"})", "expected a list of calls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onClick);
    // A new folder and app for each case, so no case sees the file or state of another.
    testing::TempDir dir;
    // Apart from the inserted onClick value the scene is well formed, so a reported problem can
    // only come from the binding.
    std::string scene = R"({"scene": "Bad", "objects": [
        {"name": "Menu", "components": [{"type": "MenuProbe"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "B", "components": [{"type": "Button", "onClick": )" +
                        std::string(c.onClick) + "}]}]}]}";
    auto file = dir.Write("levels/Bad.json", scene);
    App app(testing::TestOptions(dir));
    std::vector<LoadProblem> problems = ValidateSceneFile(app, file);
    // One fault should give one report; the assertion also guards the reads of the first entry
    // below.
    ASSERT_EQ(problems.size(), 1u);
    // The report has to lead an author to the place, so object path, component and field are
    // compared exactly, while the message only needs to contain the reason.
    EXPECT_EQ(problems[0].object, "Canvas/B");
    EXPECT_EQ(problems[0].component, "Button");
    EXPECT_EQ(problems[0].field, "onClick");
    EXPECT_THAT(problems[0].message, HasSubstr(c.problem));
  }
}

}  // namespace
}  // namespace egress::ui
