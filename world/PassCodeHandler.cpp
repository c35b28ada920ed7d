/*
 * Runs a keypad whose right code ends the level. The local player's entry shows the screen and
 * sets `isShowing`, which lets Update watch the text; digits reach the field through
 * KeyPressString. Both Update and the enter key lead to Validate, which compares the text with the
 * level's code and then either clears the field or calls the exit handler's LoadNextLevel.
 */
#include "world/PassCodeHandler.h"

#include <string_view>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/Collider.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiMethods.h"
#include "world/Level0ExitHandler.h"

namespace egress::world {

namespace {
constexpr const char* PlayerTag = "Player";
// Codes are drawn from 100 up; a code is always shown and typed as three digits.
constexpr int LowestCode = 100, HighestCode = 999;
// The keys whose codes the field is checked against as it is typed.
constexpr const char* CodeKeys[] = {net::roomkeys::EndCode, net::roomkeys::OfficeCode};
}  // namespace

// Reads the code afresh from the room's properties. No room, a value that is not an integer, or
// one such as 99 or 1000 gives an empty text, which callers take as no code.
std::string PassCodeHandler::CodeText(App& app, const std::string& key) {
  const room::RoomInfo* current = room::RoomService::Of(app).CurrentRoom();
  if (current == nullptr) return {};
  const room::Value& code = room::GetValue(current->CustomProperties(), key);
  if (code.Type() != room::ValueType::Int || code.AsInt() < LowestCode ||
      code.AsInt() > HighestCode)
    return {};
  return std::to_string(code.AsInt());
}

// The level's row holds the name of a room property, not the code itself, so a level without that
// name has no code.
std::string PassCodeHandler::LevelCode(App& app) {
  const core::LevelRow* row = core::LevelTable::Of(app).Find(app.scenes().GetActiveScene().name);
  if (row == nullptr || row->passCode.empty()) return {};
  return CodeText(app, row->passCode);
}

std::string PassCodeHandler::GetCode() const {
  return LevelCode(app());
}

std::string PassCodeHandler::Typed() const {
  return _text ? _text->text() : std::string();
}

bool PassCodeHandler::IsOwnPlayer(physics::Collider& other) const {
  if (!other.gameObject().CompareTag(PlayerTag)) return false;
  // The view is looked up through the parents because the collider may lie below the object that
  // carries it. Another player's avatar has a view too, but not one that is mine.
  auto* view = other.GetComponentInParent<room::NetworkView>();
  return view != nullptr && view->IsMine();
}

void PassCodeHandler::OnTriggerEnter(physics::Collider& other) {
  if (!IsOwnPlayer(other)) return;
  ShowScreen(true);
  isShowing = true;
}

void PassCodeHandler::OnTriggerExit(physics::Collider& other) {
  if (IsOwnPlayer(other)) KeyPressClose();
}

void PassCodeHandler::ShowScreen(bool show) {
  if (keypadScreen) keypadScreen->SetActive(show);
}

void PassCodeHandler::KeyPressString(const std::string& key) {
  // Exactly one character from 0 to 9 passes; an empty key or "12" is refused.
  if (key.size() != 1 || key[0] < '0' || key[0] > '9') {
    log().Warning("Keypad key '" + key + "' is not a digit, ignored");
    return;
  }
  if (!_text) return;
  // The first key after the field was cleared replaces what was left in it.
  if (!firstClick) {
    _text->set_text("");
    firstClick = true;
  }
  _text->set_text(Typed() + key);
}

void PassCodeHandler::KeyPressClr() {
  if (_text) _text->set_text("");
  firstClick = false;
  // Update checks nothing from here until the trigger is entered anew, though the enter key still
  // validates.
  isShowing = false;
}

void PassCodeHandler::KeyPressClose() {
  KeyPressClr();
  ShowScreen(false);
}

void PassCodeHandler::KeyPressEnt() {
  // Nothing typed is no attempt: the field stays as it is.
  if (Typed().empty()) return;
  Validate();
}

// While the screen is up, a whole code of the room is checked as soon as it is typed.
void PassCodeHandler::Update() {
  if (!isShowing) return;
  std::string typed = Typed();
  if (typed.empty()) return;
  for (const char* key : CodeKeys) {
    // Either code leads to Validate, but only this level's own is accepted there: typing the other
    // one clears the field. A code the room lacks is empty and cannot match, as `typed` is not.
    if (typed == CodeText(app(), key)) return Validate();
  }
}

void PassCodeHandler::Validate() {
  std::string code = GetCode();
  // The first test keeps a missing code from being equal to an empty field.
  if (code.empty() || Typed() != code) return KeyPressClr();
  ShowScreen(false);
  // The typed code is still in the field, so without this Update would validate it again on its
  // next run and end the level twice.
  isShowing = false;
  if (auto* exit = app().FindObjectOfType<Level0ExitHandler>())
    exit->LoadNextLevel();
  else
    log().Error("The keypad '" + gameObject().Path() + "' found no level exit to end the level");
  // The screen goes even when no exit handler was found.
  if (keypadScreen) app().Destroy(keypadScreen.Get());
}

EGRESS_REGISTER_COMPONENT(PassCodeHandler) {
  fields.Field("_text", &PassCodeHandler::_text)
      .Field("keypadScreen", &PassCodeHandler::keypadScreen)
      .Field("firstClick", &PassCodeHandler::firstClick);
}

EGRESS_REGISTER_UI_METHODS(PassCodeHandler) {
  methods.Method("KeyPressString", &PassCodeHandler::KeyPressString)
      .Method("KeyPressClr", &PassCodeHandler::KeyPressClr)
      .Method("KeyPressEnt", &PassCodeHandler::KeyPressEnt)
      .Method("KeyPressClose", &PassCodeHandler::KeyPressClose);
}

}  // namespace egress::world
