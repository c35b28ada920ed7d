/*
 * Runs the in-game menu: it keeps the sensitivity and music volume in the preferences, writes the
 * room's inventory as text, revives the local player and takes the player out to the start menu.
 * Start links the two sliders to handlers that save each change, and OnDestroy unlinks them.
 * Leaving goes in stages, from MainMenu through OnLeftRoom and OnDisconnected to LoadStartMenu,
 * with leaving_ telling a requested exit from other disconnects. The local avatar is reached
 * through the shared reference holder, and most methods quietly do nothing when it is absent.
 */
#include "ui/GameMenuHandler.h"

#include <string>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/RoomKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomCounter.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiMethods.h"
#include "player/InteractionHandler.h"
#include "player/SyncPlayer.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"

namespace egress::menu {

namespace {

using State = world::PickUpItem::State;
// The inventory loop runs up to and including this kind, so a kind numbered above it would not be
// listed.
constexpr State LastKind = State::Button;

// Cuts the trailing zeros from the six decimals of std::to_string: 0.5 gives "0.500000" and then
// "0.5". The cut stops at the point, so 1 becomes "1.".
std::string Format(float value) {
  std::string text = std::to_string(value);
  return text.substr(0, text.find_last_not_of('0') + 1);
}

}  // namespace

void GameMenuHandler::Start() {
  auto* gm = core::GameManager::Instance(app());
  if (gm == nullptr) return;
  referenceHolder = gm->ReferenceHolder;
  gm->ShowingAds = false;
  auto& prefs = app().prefs();
  // A first run stores 0.5, so that the slider below and ApplySensitivity later find a saved
  // value.
  if (!core::preferences::SensVal.Exists(prefs)) core::preferences::SensVal.Save(prefs, 0.5f);
  std::weak_ptr<Component> self = weak_from_this();
  if (Slider) {
    // Set before the listener is added, so this first value does not come back through
    // AdjustSensitivity as a save.
    Slider->set_value(core::preferences::SensVal.Load(prefs));
    // The lambda holds a raw this; the weak pointer keeps it from being used once the component is
    // gone.
    sensToken_ = Slider->onValueChanged.AddListener([this, self](float) {
      if (!self.expired()) AdjustSensitivity();
    });
  }
  float volume = core::preferences::MusicVolume.Load(prefs);
  // Applied here directly, so the saved volume holds even in a menu without a volume slider.
  if (world::ReferenceHolder* holder = referenceHolder.Get(); holder && holder->musicSrc)
    holder->musicSrc->volume = volume;
  if (volumeSlider) {
    volumeToken_ = volumeSlider->onValueChanged.AddListener([this, self](float val) {
      if (!self.expired()) MusicVolume(val);
    });
    volumeSlider->set_value(volume);
  }
}

void GameMenuHandler::OnDestroy() {
  if (Slider) Slider->onValueChanged.RemoveListener(sensToken_);
  if (volumeSlider) volumeSlider->onValueChanged.RemoveListener(volumeToken_);
}

void GameMenuHandler::MusicVolume(float val) {
  log().Info(Format(val));
  world::ReferenceHolder* holder = referenceHolder.Get();
  if (holder && holder->musicSrc) holder->musicSrc->volume = val;
  core::preferences::MusicVolume.Save(app().prefs(), val);
}

// Only saves the value; the camera keeps its old speed until ApplySensitivity runs.
void GameMenuHandler::AdjustSensitivity() {
  if (!Slider) return;
  float value = Slider->value();
  log().Info(Format(value));
  core::preferences::SensVal.Save(app().prefs(), value);
}

void GameMenuHandler::ApplySensitivity() {
  auto* look = app().FindObjectOfType<character::CameraController>();
  if (look == nullptr) return;
  log().Info("FpCam");
  // Only this device's look is changed: a camera that travels with another player's
  // networked copy is theirs.
  auto* view = look->GetComponent<room::NetworkView>();
  // A camera without a NetworkView passes this check and is adjusted.
  if (view && !view->IsMine()) return;
  look->lookSensitivityMultiplier =
      core::preferences::SensVal.Load(app().prefs()) * SensitivityScale;
}

void GameMenuHandler::CloseTutorial() {
  core::preferences::HowToPlay.Save(app().prefs(), true);
}

std::string GameMenuHandler::AddSpacesToSentence(const std::string& text) {
  // Empty or blank text gives an empty string.
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return {};
  // Every word of a capital and the small letters after it gains a space in front; each
  // capital A-Z begins one such word.
  std::string spaced;
  for (char ch : text) {
    // The first capital gets a space too: "RedKey" becomes " Red Key".
    if (ch >= 'A' && ch <= 'Z') spaced += ' ';
    spaced += ch;
  }
  return spaced;
}

// Reads room properties keyed by the item's name. Each entry begins with a newline, so a "Toy"
// count of 2 adds "\nToy x2", and an empty inventory gives an empty string.
std::string GameMenuHandler::InventoryText(const room::Properties& roomProperties) {
  std::string text;
  for (int i = 0; i <= static_cast<int>(LastKind); ++i) {
    auto kind = static_cast<State>(i);
    std::string name(world::PickUpItem::Name(kind));
    switch (kind) {
      case State::Fuse:
      case State::Toy: {
        int32_t count = room::GetInt(roomProperties, name);
        if (count >= 1) text += "\n" + name + " x" + std::to_string(count);
        break;
      }
      // These kinds never show in the inventory, whatever the room properties hold.
      case State::Generator:
      case State::FuseBox:
      case State::Alarm:
        break;
      default:
        if (room::GetBool(roomProperties, name)) text += "\n" + AddSpacesToSentence(name);
    }
  }
  return text;
}

void GameMenuHandler::DisplayInventory() {
  world::ReferenceHolder* holder = referenceHolder.Get();
  if (!holder || !holder->inventoryText) return;
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  holder->inventoryText->text = current ? InventoryText(current->CustomProperties()) : "";
}

void GameMenuHandler::StopHiding() {
  world::ReferenceHolder* holder = referenceHolder.Get();
  GameObject* character = holder ? holder->character.Get() : nullptr;
  auto* hands = character ? character->GetComponent<player::InteractionHandler>() : nullptr;
  if (hands) hands->StopHiding();
}

void GameMenuHandler::ShowTryAgainDialog() {
  if (tryAgainDialog) tryAgainDialog->SetActive(true);
  StartRoutine(Revive());
}

Routine GameMenuHandler::Revive() {
  co_await WaitSeconds(ReviveDelaySeconds);
  if (tryAgainDialog) tryAgainDialog->SetActive(false);
  world::ReferenceHolder* holder = referenceHolder.Get();
  // The holder may be unset if Start found no GameManager, so it is looked up again here.
  if (holder == nullptr) {
    auto* gm = core::GameManager::Instance(app());
    holder = gm ? gm->ReferenceHolder.Get() : nullptr;
  }
  GameObject* character = holder ? holder->character.Get() : nullptr;
  auto* player = character ? character->GetComponent<player::SyncPlayer>() : nullptr;
  if (player == nullptr) {
    log().Warning("No local player to revive");
    co_return;
  }
  player->Respawn();
}

void GameMenuHandler::MainMenu() {
  log().Info("quit");
  auto& service = room::RoomService::Of(app());
  if (service.InRoom()) {
    auto* gm = core::GameManager::Instance(app());
    // Two leavers at the same moment each take one off: a compare-and-set, tried again on
    // the newer count, never below 0.
    if (gm && gm->IsEnemy && gm->GetRoomPropertyInt(net::roomkeys::Enemies) > 0)
      room::DecrementRoomPropertyAbove(*this, net::roomkeys::Enemies, 0);
    // Set before the exit begins, because OnLeftRoom and OnDisconnected ignore events that come
    // without it.
    leaving_ = true;
    // The delay lets the count above be lowered while the player is still in the room.
    Invoke([this] { LeaveRoom(); }, LeaveDelaySeconds, "LeaveRoom");
    return;
  }
  if (service.IsConnected()) {
    leaving_ = true;
    service.Disconnect();
    return;
  }
  LoadStartMenu();
}

void GameMenuHandler::LeaveRoom() {
  room::RoomService::Of(app()).LeaveRoom(false);
}

// The room left on the player's request: the connection goes too, and its end brings the
// start menu.
void GameMenuHandler::OnLeftRoom() {
  if (!leaving_) return;
  auto& service = room::RoomService::Of(app());
  if (service.IsConnected()) {
    service.Disconnect();
    return;
  }
  // With the connection already gone, there is nothing left to disconnect, so the menu is loaded
  // from here.
  LoadStartMenu();
}

void GameMenuHandler::OnDisconnected(room::DisconnectCause) {
  if (leaving_) LoadStartMenu();
}

void GameMenuHandler::LoadStartMenu() {
  // Cleared first, so a later disconnect event does not load the menu a second time.
  leaving_ = false;
  app().scenes().LoadSceneAsync(0);
}

EGRESS_REGISTER_COMPONENT(GameMenuHandler) {
  fields.Field("Slider", &GameMenuHandler::Slider)
      .Field("tutorialDialog", &GameMenuHandler::tutorialDialog)
      .Field("volumeSlider", &GameMenuHandler::volumeSlider)
      .Field("tryAgainDialog", &GameMenuHandler::tryAgainDialog);
}

// Methods are registered under these strings, so renaming a C++ method leaves its registered name
// unchanged as long as the string stays.
EGRESS_REGISTER_UI_METHODS(GameMenuHandler) {
  methods.Method("MusicVolume", &GameMenuHandler::MusicVolume)
      .Method("AdjustSensitivity", &GameMenuHandler::AdjustSensitivity)
      .Method("ApplySensitivity", &GameMenuHandler::ApplySensitivity)
      .Method("CloseTutorial", &GameMenuHandler::CloseTutorial)
      .Method("MainMenu", &GameMenuHandler::MainMenu)
      .Method("DisplayInventory", &GameMenuHandler::DisplayInventory)
      .Method("StopHiding", &GameMenuHandler::StopHiding);
}

}  // namespace egress::menu
