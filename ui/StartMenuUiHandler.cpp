/*
 * Resets what the last game left when the menu starts, then turns a mode button's number into
 * GameManager settings through a table of presets. The start button runs a routine that waits
 * before it hands the game to the ConnectionHandler, so the mode chosen by then is already in the
 * GameManager.
 */
#include "ui/StartMenuUiHandler.h"

#include "core/GameManager.h"
#include "enemies/AICharacterControl.h"
#include "net/ConnectionHandler.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiMethods.h"
#include "player/SyncPlayer.h"

namespace egress::menu {

namespace {

// One row of the table below. Rows are picked by position, so their order must match the numbers
// of GameMode, and a new mode needs its row at the same index.
struct ModePresets {
  bool ghostMode;
  float enemyAiSpeed;
  float hearingDistance;
  int enemyNos;
  bool offline;
  const char* description;  // "" leaves the details text as it was
};

// By GameMode number.
constexpr ModePresets Modes[] = {
    {true, 2.0f, 100.0f, 1, true, "GhostDesc"},   {false, 2.0f, 100.0f, 1, true, "EasyDesc"},
    {false, 2.5f, 100.0f, 2, true, "NormalDesc"}, {false, 3.0f, 100.0f, 2, true, "HardDesc"},
    {false, 3.5f, 100.0f, 3, true, "InsaneDesc"}, {false, 4.0f, 100.0f, 2, false, ""}};

}  // namespace

void StartMenuUiHandler::Start() {
  ClearLastGame();
  auto& room = room::RoomService::Of(app());
  if (room.IsConnected()) room.Disconnect();
  // An escape through the scanner paused every sound of the device.
  app().Service<AudioSystem>().SetListenerPaused(false);
  core::GameManager::Instance(app())->set_JunkNo(StonesInHand);
}

// Players and monsters that outlived their level (kept across the scene change) would
// walk into the menu.
void StartMenuUiHandler::ClearLastGame() {
  std::vector<GameObject*> left;
  for (auto* player : app().FindObjectsOfType<player::SyncPlayer>(true))
    left.push_back(&player->gameObject());
  for (auto* monster : app().FindObjectsOfType<enemies::AICharacterControl>(true))
    left.push_back(&monster->gameObject());
  // Both searches are finished before the first object is destroyed.
  for (GameObject* object : left)
    app().Destroy(object);
}

void StartMenuUiHandler::SetGameMode(int mode) {
  SwitchMode(static_cast<GameMode>(mode));
}

void StartMenuUiHandler::SwitchMode(GameMode mode) {
  auto* gm = core::GameManager::Instance(app());
  // Set ahead of the range check, so a number outside the table, such as 6 or -1, still makes the
  // game offline while the other settings keep their values.
  gm->IsOfflineMode = true;
  const int index = static_cast<int>(mode);
  if (index < 0 || index >= static_cast<int>(std::size(Modes))) return;
  // For example, mode 3 (Hard) gives speed 3.0, hearing distance 100, 2 enemies and offline play.
  // Mode 5 (Multiplayer) is the one row that turns offline play off again.
  const ModePresets& m = Modes[index];
  gm->ghostMode = m.ghostMode;
  gm->enemyAiSpeed = m.enemyAiSpeed;
  gm->hearingDistance = m.hearingDistance;
  gm->enemyNos = m.enemyNos;
  gm->IsOfflineMode = m.offline;
  // The description is a localization key, not the shown text; the empty one of Multiplayer skips
  // the lookup.
  if (*m.description && ModeDetailsTxt)
    ModeDetailsTxt->text = app().Service<PlatformServices>().localization().Get(m.description);
}

void StartMenuUiHandler::OnStartGameButtonPressed() {
  StartRoutine(StartGameOffline());
}

Routine StartMenuUiHandler::StartGameOffline() {
  auto* handler = app().FindObjectOfType<net::ConnectionHandler>();
  co_await WaitSeconds(OfflineStartDelay);
  if (handler) handler->InitConnection(true, "Player");
}

EGRESS_REGISTER_COMPONENT(StartMenuUiHandler) {
  fields.Field("ModeDetailsTxt", &StartMenuUiHandler::ModeDetailsTxt);
}

EGRESS_REGISTER_UI_METHODS(StartMenuUiHandler) {
  methods.Method("SetGameMode", &StartMenuUiHandler::SetGameMode)
      .Method("OnStartGameButtonPressed", &StartMenuUiHandler::OnStartGameButtonPressed);
}

}  // namespace egress::menu
