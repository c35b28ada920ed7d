/*
 * Exercises the UI controls from code: sliders, input fields, dropdowns, buttons, the events they
 * raise and the fading of a text. The Controls fixture gives each test a canvas and a log named
 * seen; Record hooks an event up so that each report lands there in order, and the tests then
 * compare the whole log, which also proves that nothing extra was reported. EventProbe stands at
 * the other end of calls bound by name, and notes them in its own list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace egress::ui {

// Receives the calls bound to the events in these tests.
class EventProbe : public Component {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("ping"); }
  // Notes the value in whole tenths, so 0.5 becomes "take 5" and the expected strings need no
  // float formatting.
  void Take(float v) { calls.push_back("take " + std::to_string(static_cast<int>(v * 10))); }
  // A const method with a result, as a query bound to a button.
  bool Look() const { return ++looks > 0; }
  // Mutable because Look is const and still has to leave a trace that it ran.
  mutable int looks = 0;
};
EGRESS_REGISTER_COMPONENT(EventProbe) {}
// Calls are bound by the component's name and the name given here, as in "EventProbe.Ping"; a
// method left out of this list could not be bound by the tests below.
EGRESS_REGISTER_UI_METHODS(EventProbe) {
  methods.Method("Ping", &EventProbe::Ping)
      .Method("Take", &EventProbe::Take)
      .Method("Look", &EventProbe::Look);
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shared ground for the control tests: one canvas to put widgets on and one log for the events
// they raise.
class Controls : public testing::UiFixture {
 protected:
  GameObject* canvas = CanvasObject("Canvas");
  std::vector<std::string> seen;

  // Logs each raise of the event as the label followed by its arguments; an event without
  // arguments logs the label alone. The overloads of Show decide how an argument looks, so a new
  // argument type needs one.
  template <class... A>
  void Record(UiEvent<A...>& event, const std::string& label) {
    // The label is captured by value because the listener outlives this call; seen is reached
    // through the fixture.
    event.AddListener([this, label](A... args) {
      std::string line = label;
      ((line += " " + Show(args)), ...);
      seen.push_back(line);
    });
  }
  static std::string Show(const std::string& s) { return "'" + s + "'"; }
  static std::string Show(int v) { return std::to_string(v); }
  // Keeps the first four characters, so 3 reads "3.00" and 10 reads "10.0".
  static std::string Show(float v) { return std::to_string(v).substr(0, 4); }
};

TEST_F(Controls, SliderValueStaysInItsRangeAndOnlyChangesAreReported) {
  auto* slider = Widget<Slider>("Slider", canvas, {0, 0}, {100, 10});
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  Record(slider->onValueChanged, "changed");
  // With whole numbers on, 3.4 is stored as 3, and the 3.2 after it rounds to the same 3 and stays
  // silent. Then -5 is held at 0 and 12 at 10, while the NaN between them adds no entry.
  slider->set_value(3.4f);
  slider->set_value(3.2f);  // rounds to what it is
  slider->set_value(-5);
  slider->set_value(std::nanf(""));
  slider->set_value(12);
  EXPECT_THAT(seen, ElementsAre("changed 3.00", "changed 0.00", "changed 10.0"));
  // Nothing sets the value here: value() already reads 4 after the limit moved. The count at the
  // end shows that neither this nor SetValueWithoutNotify raised the event.
  slider->maxValue = 4;  // a narrower range holds the value inside it
  EXPECT_FLOAT_EQ(slider->value(), 4);
  slider->SetValueWithoutNotify(2);
  EXPECT_FLOAT_EQ(slider->value(), 2);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Controls, SliderFillAndHandleFollowTheValue) {
  auto* slider = Widget<Slider>("Slider", canvas, {0, 0}, {100, 10});
  slider->fillRect = Placed(Object("Fill", &slider->gameObject()), {}, {});
  slider->handleRect = Placed(Object("Handle", &slider->gameObject()), {}, {});
  // The slider shows its value through anchors, which are fractions of the parent: at 0.25 the
  // fill spans x from 0 to 0.25 and the handle sits at x 0.25.
  slider->set_value(0.25f);
  EXPECT_EQ(slider->fillRect->anchorMin, Vector2(0, 0));
  EXPECT_EQ(slider->fillRect->anchorMax, Vector2(0.25f, 1));
  EXPECT_EQ(slider->handleRect->anchorMin, Vector2(0.25f, 0));
  // Running from the top, a value of 0.75 leaves the lowest quarter empty: the fill spans y from
  // 0.25 to 1, and the handle stands at 0.25, its lower edge.
  slider->direction = Slider::Direction::TopToBottom;
  slider->set_value(0.5f);
  slider->set_value(0.75f);
  EXPECT_EQ(slider->fillRect->anchorMin, Vector2(0, 0.25f));
  EXPECT_EQ(slider->fillRect->anchorMax, Vector2(1, 1));
  EXPECT_EQ(slider->handleRect->anchorMax, Vector2(1, 0.25f));
}

// One run of typing: the kind of field, what is typed, and then what the field should store and
// what its text component should show.
struct TypingCase {
  InputField::ContentType type;
  bool multiLine;
  const char* typed;
  const char* text;
  const char* shown;
};

TEST_F(Controls, FieldsKeepOnlyWhatTheirContentTypeAllows) {
  using T = InputField::ContentType;
  // Characters that do not fit are dropped one by one while the rest is kept: a minus counts only
  // at the start and a second decimal point is lost. The masked kinds store the real text and show
  // one star per character, so the two-byte letter in the password still gives a single star.
  const TypingCase cases[] = {
      {T::Standard, false, "ab c!", "ab c!", "ab c!"},
      {T::Standard, false, "a\nb\r", "ab", "ab"},
      {T::Standard, true, "a\nb", "a\nb", "a\nb"},
      {T::IntegerNumber, false, "-12-3a", "-123", "-123"},
      {T::DecimalNumber, false, "-1.2.5", "-1.25", "-1.25"},
      {T::Alphanumeric, false, "a b_c9\xC3\xA9", "abc9", "abc9"},
      {T::Pin, false, "12ab34", "1234", "****"},
      {T::Password, false, "p\xC3\xA4ss", "p\xC3\xA4ss", "****"},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.typed);
    auto* field = Widget<InputField>("Field", canvas, {0, 0}, {100, 20});
    field->textComponent = Object("Text", &field->gameObject())->AddComponent<Text>();
    field->contentType = c.type;
    field->multiLine = c.multiLine;
    // Typing needs the focus, so each case activates its field first.
    ASSERT_TRUE(field->ActivateInputField());
    ASSERT_TRUE(field->TypeText(c.typed));
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->textComponent->text, c.shown);
    // Removing the field ends the case cleanly, so the next one does not meet a field that still
    // holds the focus.
    app->DestroyImmediate(&field->gameObject());
  }
}

// The first two letters take four bytes, which a limit of three bytes would already cut. The
// three-byte sign then fills the last place and the letter after it is dropped.
TEST_F(Controls, FieldLimitCountsCharactersNotBytes) {
  auto* field = Widget<InputField>("Field", canvas, {0, 0}, {100, 20});
  field->characterLimit = 3;
  Record(field->onValueChanged, "value");
  field->ActivateInputField();
  field->TypeText("\xC3\xB1\xC3\xA0");      // two letters of two bytes each
  field->TypeText("\xE2\x82\xAC\xC3\xA9");  // the limit lets only the first in
  EXPECT_EQ(field->text(), "\xC3\xB1\xC3\xA0\xE2\x82\xAC");
  // One step back removes all three bytes of the last character.
  field->Backspace();
  EXPECT_EQ(field->text(), "\xC3\xB1\xC3\xA0");
  field->set_text("abcdef");  // code is held to the limit too
  EXPECT_EQ(field->text(), "abc");
  field->set_text("abc");  // no change, no report
  EXPECT_THAT(seen, ElementsAre("value '\xC3\xB1\xC3\xA0'", "value '\xC3\xB1\xC3\xA0\xE2\x82\xAC'",
                                "value '\xC3\xB1\xC3\xA0'", "value 'abc'"));
}

// Follows the focus between two fields. An edit ends, with the text so far, when another field
// takes the focus, on Submit, or when the field stops being interactable; hiding the field's
// object drops the focus without an end.
TEST_F(Controls, OneFieldHasTheFocusAndLosingItEndsTheEdit) {
  auto* first = Widget<InputField>("First", canvas, {0, 0}, {100, 20});
  auto* second = Widget<InputField>("Second", canvas, {0, 30}, {100, 20});
  Record(first->onEndEdit, "first ended");
  Record(second->onEndEdit, "second ended");
  EXPECT_FALSE(first->TypeText("x")) << "no focus, no typing";
  first->ActivateInputField();
  ui.TypeText("ab");
  second->ActivateInputField();  // takes the focus from the first
  EXPECT_FALSE(first->isFocused());
  ui.TypeText("cd");
  EXPECT_TRUE(ui.Submit());
  EXPECT_EQ(ui.focused(), nullptr);
  EXPECT_FALSE(ui.TypeText("zz"));
  EXPECT_THAT(seen, ElementsAre("first ended 'ab'", "second ended 'cd'"));
  EXPECT_EQ(second->text(), "cd");

  seen.clear();
  second->ActivateInputField();
  second->set_interactable(false);  // as a chat closes its input
  EXPECT_FALSE(second->isFocused());
  EXPECT_FALSE(second->ActivateInputField());
  first->ActivateInputField();
  first->gameObject().SetActive(false);  // a panel closed over it: focus gone, no end
  EXPECT_EQ(ui.focused(), nullptr);
  first->DeactivateInputField();  // without the focus there is no edit to end
  // Switched on and off again without the focus, the field has no edit to end, so the log keeps
  // its single entry.
  second->set_interactable(true);
  second->set_interactable(false);
  EXPECT_THAT(seen, ElementsAre("second ended 'cd'"));
}

TEST_F(Controls, ReadOnlyFieldTakesTheFocusButNotTheTyping) {
  auto* field = Widget<InputField>("Field", canvas, {0, 0}, {100, 20});
  field->readOnly = true;
  // Read-only stops the user's typing, not text set from code.
  field->SetTextWithoutNotify("fixed");
  EXPECT_TRUE(field->ActivateInputField());
  EXPECT_FALSE(ui.TypeText("x"));
  EXPECT_FALSE(ui.Backspace());
  EXPECT_EQ(field->text(), "fixed");
}

TEST_F(Controls, DropdownValueStaysOnAnOptionAndTheCaptionShowsIt) {
  auto* list = Widget<Dropdown>("List", canvas, {0, 0}, {100, 20});
  list->captionText = Object("Caption", &list->gameObject())->AddComponent<Text>();
  Record(list->onValueChanged, "chose");
  // The first option is chosen and shown without any call to set_value, and without a report.
  list->AddOptions({"Asia", "Europe", "USA"});
  EXPECT_EQ(list->captionText->text, "Asia");
  list->set_value(2);
  list->set_value(9);  // held at the last, which it already is
  // A negative value is held at 0, which is a real change from 2 and so is reported.
  list->set_value(-1);
  EXPECT_EQ(list->captionText->text, "Asia");
  // The value was already 0, so emptying the list only clears the caption.
  list->ClearOptions();
  EXPECT_EQ(list->value(), 0);
  EXPECT_EQ(list->captionText->text, "");
  list->set_value(3);  // nothing to choose
  EXPECT_THAT(seen, ElementsAre("chose 2", "chose 0"));

  list->set_interactable(false);
  list->Show();
  EXPECT_FALSE(list->IsExpanded());
}

TEST_F(Controls, EventsRaiseTheFilesCallsFirstThenTheListeners) {
  GameObject* probeObject = Object("Probe");
  auto* probe = probeObject->AddComponent<EventProbe>();
  auto* button = Widget<Button>("Button", canvas, {0, 0}, {10, 10});
  // Added before the bound calls and still expected after them: the order in which the two kinds
  // were added does not decide.
  button->onClick.AddListener([&] { probe->calls.push_back("listener"); });
  EXPECT_EQ(button->onClick.AddPersistentCall(*probeObject, "EventProbe.Ping"), "");
  // The probe's object is active already, so this call succeeds without leaving a trace in the
  // list.
  EXPECT_EQ(button->onClick.AddPersistentCall(*probeObject, "GameObject.SetActive",
                                              CallArgument::Bool(true)),
            "");
  // A click carries no value, so a method that takes a float needs one given in the binding. This
  // refused call and the next one are not bound, which is why Press raises neither.
  EXPECT_EQ(button->onClick.AddPersistentCall(*probeObject, "EventProbe.Take"),
            "'EventProbe.Take' takes float: give \"float\"");
  EXPECT_EQ(button->onClick.AddPersistentCall(*canvas, "EventProbe.Ping"),
            "object 'Canvas' has no EventProbe");
  EXPECT_EQ(button->onClick.AddPersistentCall(*probeObject, "EventProbe.Look"), "");
  ASSERT_TRUE(button->Press());
  EXPECT_THAT(probe->calls, ElementsAre("ping", "listener"));
  // Look's result goes nowhere; only the count shows that it was called.
  EXPECT_EQ(probe->looks, 1);

  button->onClick.RemoveAllListeners();  // the bound calls stay
  probe->calls.clear();
  button->Press();
  EXPECT_THAT(probe->calls, ElementsAre("ping"));

  // A slider passes its value to a method that takes one.
  auto* slider = Widget<Slider>("Slider", canvas, {0, 20}, {100, 10});
  // The same binding that the button refused is accepted here, because the slider's event supplies
  // the float.
  EXPECT_EQ(slider->onValueChanged.AddPersistentCall(*probeObject, "EventProbe.Take"), "");
  probe->calls.clear();
  slider->set_value(0.5f);
  EXPECT_THAT(probe->calls, ElementsAre("take 5"));
}

TEST_F(Controls, ACallWhoseObjectIsGoneIsSkippedWithALogLine) {
  GameObject* probeObject = Object("Probe");
  probeObject->AddComponent<EventProbe>();
  auto* button = Widget<Button>("Button", canvas, {0, 0}, {10, 10});
  ASSERT_EQ(button->onClick.AddPersistentCall(*probeObject, "EventProbe.Ping"), "");
  int listened = 0;
  button->onClick.AddListener([&] { ++listened; });
  // The object goes after the binding was made, so the call has to find out at the press that its
  // target is gone. The press still succeeds and the listener still runs.
  app->DestroyImmediate(probeObject);
  App::Scope scope(*app);
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(listened, 1);
  EXPECT_TRUE(app->log().Contains("UI call 'EventProbe.Ping' skipped: object 'Probe' is gone"));
}

TEST_F(Controls, AFadedTextIsNoLongerVisible) {
  GameObject* note = Object("Note", canvas);
  auto* text = note->AddComponent<Text>();
  text->text = "<color=#FFFF00>Fuse</color> picked up";
  UiDriver driver(*app);
  ASSERT_EQ(driver.VisibleTexts().size(), 1u);
  app->Service<Tweens>().FadeAlpha(*text, 0, 0.5f);
  // Half of the half-second fade, so the alpha is near 0.5; the tolerance leaves room for frame
  // steps. The text still counts as visible, and TextAt gives it with its colour tags.
  app->RunFor(0.25);
  EXPECT_NEAR(text->alpha(), 0.5f, 0.05f);
  EXPECT_EQ(driver.TextAt("Canvas/Note"), text->text);
  // Runs past the end of the fade. From alpha 0 on, the driver neither lists the text nor returns
  // it by path.
  app->RunFor(0.5);
  EXPECT_EQ(text->alpha(), 0);
  EXPECT_THAT(driver.VisibleTexts(), IsEmpty());
  EXPECT_EQ(driver.TextAt("Canvas/Note"), "");
}

}  // namespace
}  // namespace egress::ui
