/*
 * Carries the start menu's online buttons to the GameManager's mode flags and to the scene's
 * ConnectionHandler. Waking clears the flags; the online button then either sets them for the
 * tutorial or opens the name entry. The connection and room buttons go through Handler(), so
 * without a ConnectionHandler they log a warning and do nothing else.
 */
#include "ui/OnlineMenu.h"

#include <algorithm>
#include <cctype>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiMethods.h"

namespace egress::menu {

namespace {
constexpr const char* DefaultName = "player";

// Empty text counts as blank, since all_of holds on an empty range. The unsigned char parameter
// matters: std::isspace is undefined for negative char values, which bytes above 127 can give.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}
}  // namespace

void OnlineMenu::Awake() {
  SkipTutorial();
  core::GameManager::Instance(app())->privateRoom = false;
}

void OnlineMenu::OnMPBtnClick() {
  auto* gm = core::GameManager::Instance(app());
  if (gm->EnableTutorial() && !core::preferences::TutorialClosed.Load(app().prefs())) {
    if (TutorialDialog) TutorialDialog->SetActive(true);
    // The flags are set even when no dialog is assigned, and they stay set until SkipTutorial or
    // the menu's next Awake clears them.
    gm->tutorialMode = gm->IsOfflineMode = gm->ghostMode = true;
    return;
  }
  if (EnterNameObj) EnterNameObj->SetActive(true);
}

void OnlineMenu::SkipTutorial() {
  auto* gm = core::GameManager::Instance(app());
  gm->tutorialMode = false;
  gm->IsOfflineMode = false;
  gm->ghostMode = false;
}

net::ConnectionHandler* OnlineMenu::Handler() {
  // The found handler is kept in the field, so the scene is searched again only while the
  // reference is empty.
  if (!connectionHandler) connectionHandler = app().FindObjectOfType<net::ConnectionHandler>();
  if (!connectionHandler) log().Warning("OnlineMenu: no ConnectionHandler in the scene");
  return connectionHandler.Get();
}

std::string OnlineMenu::PlayerName() {
  // The typed name is stored and returned as typed, with any surrounding spaces.
  if (nameInput && !IsBlank(nameInput->text())) {
    core::preferences::UserName.Save(app().prefs(), nameInput->text());
    return nameInput->text();
  }
  std::string stored = core::preferences::UserName.Load(app().prefs());
  // The default is returned but not stored.
  return IsBlank(stored) ? DefaultName : stored;
}

void OnlineMenu::GoOnline() {
  if (auto* handler = Handler()) handler->InitConnection(false, PlayerName());
}

void OnlineMenu::SetMap(int levelNumber) {
  if (auto* handler = Handler()) handler->SetMap(levelNumber);
}

void OnlineMenu::JoinRandomRoom() {
  if (auto* handler = Handler()) handler->JoinRandomRoom();
}

void OnlineMenu::CreatePrivateRoom() {
  if (auto* handler = Handler()) handler->CreatePrivateRoom();
}

void OnlineMenu::JoinPrivateRoom() {
  if (auto* handler = Handler()) handler->JoinPrivateRoom();
}

EGRESS_REGISTER_COMPONENT(OnlineMenu) {
  fields.Field("connectionHandler", &OnlineMenu::connectionHandler)
      .Field("nameInput", &OnlineMenu::nameInput)
      .Field("TutorialDialog", &OnlineMenu::TutorialDialog)
      .Field("EnterNameObj", &OnlineMenu::EnterNameObj);
}

EGRESS_REGISTER_UI_METHODS(OnlineMenu) {
  methods.Method("OnMPBtnClick", &OnlineMenu::OnMPBtnClick)
      .Method("SkipTutorial", &OnlineMenu::SkipTutorial)
      .Method("GoOnline", &OnlineMenu::GoOnline)
      .Method("SetMap", &OnlineMenu::SetMap)
      .Method("JoinRandomRoom", &OnlineMenu::JoinRandomRoom)
      .Method("CreatePrivateRoom", &OnlineMenu::CreatePrivateRoom)
      .Method("JoinPrivateRoom", &OnlineMenu::JoinPrivateRoom);
}

}  // namespace egress::menu
