/*
 * Connects a player's avatar with the on-screen display. Start runs a coroutine that fetches the
 * reference holder; the copy owned by this device then caches its components, listens for ability
 * events and begins a repeating search for enemies. Other copies wait for the end of the frame and
 * show their owner's name, unless the GameManager has IsEnemy set. Update, the search and the
 * ability callback test Owned first, so they act on the owned copy alone.
 */
#include "player/InGameMenuHandler.h"

#include <string>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/AttributeManager.h"
#include "platform/character/CameraController.h"
#include "platform/character/CharacterEvents.h"
#include "platform/character/CharacterLocomotion.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "player/DangerIndicator.h"
#include "world/ReferenceHolder.h"

namespace egress::player {

namespace {

// Null for an object at the root, which callers have to check.
GameObject* ParentOf(const GameObject& object) {
  Transform* parent = object.transform().parent();
  return parent ? &parent->gameObject() : nullptr;
}

}  // namespace

void InGameMenuHandler::Awake() {
  pv_ = GetComponent<room::NetworkView>();
}

// An avatar without a NetworkView counts as not owned.
bool InGameMenuHandler::Owned() const {
  return pv_ && pv_->IsMine();
}

void InGameMenuHandler::Start() {
  StartRoutine(StartHandler());
}

Routine InGameMenuHandler::StartHandler() {
  // Set before StartOwned, which takes the danger indicator from the holder and enters this avatar
  // in it.
  referenceHolder = core::GameManager::Instance(app())->ReferenceHolder;
  if (Owned()) StartOwned();
  // IsEnemy and the owner's name are read after the wait, so what other objects set during this
  // frame is seen.
  co_await EndOfFrame();
  if (!Owned() && !core::GameManager::Instance(app())->IsEnemy) ShowOwnerName();
}

void InGameMenuHandler::StartOwned() {
  characterController = GetComponent<character::CharacterLocomotion>();
  speedChange = GetComponent<character::SpeedChange>();
  // The callback captures this, so the token is kept for OnDestroy to end the registration before
  // the component is gone.
  abilityToken_ = character::CharacterEvents::Register(
      gameObject(), character::events::OnAbilityActive,
      [this](character::Ability& ability, bool active) { OnAbilityEvent(ability, active); });
  Coins = core::preferences::Coins.Load(app().prefs());
  if (referenceHolder) {
    if (referenceHolder->_dangerIndicator)
      dangerIndicator = referenceHolder->_dangerIndicator->GetComponent<DangerIndicator>();
    referenceHolder->character = &gameObject();
  }
  // The search uses this mask, so it is set before the repetition is started.
  EnemyMask = LayerMask::GetMask({"Enemy"});
  InvokeRepeating([this] { SearchForEnemy(); }, FirstSearchDelay, SearchInterval, "SearchForEnemy");
  if (auto* camera = app().FindObjectOfType<character::CameraController>())
    camera->lookSensitivityMultiplier =
        core::preferences::SensVal.Load(app().prefs()) * SensitivityScale;
  // The player's own name is hidden by its frame, the same parent object that ShowOwnerName
  // switches on for other copies.
  if (nameDisplayText) {
    if (GameObject* frame = ParentOf(nameDisplayText->gameObject())) frame->SetActive(false);
  }
}

// A name is whatever its player typed: it is shown as it stands, never as colour tags.
void InGameMenuHandler::ShowOwnerName() {
  if (!nameDisplayText || !pv_) return;
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  const room::Player* owner = current ? current->Find(pv_->OwnerActorNumber()) : nullptr;
  // Without a room, or with an owner no longer found in it, the name becomes empty.
  nameDisplayText->text = ui::LiteralText(owner ? owner->nickName : "");
  if (GameObject* frame = ParentOf(nameDisplayText->gameObject())) frame->SetActive(true);
}

void InGameMenuHandler::OnDestroy() {
  CancelInvoke();
  // Zero stands for no registration, as on copies that did not go through StartOwned.
  if (abilityToken_ != 0)
    character::CharacterEvents::Unregister(gameObject(), character::events::OnAbilityActive,
                                           abilityToken_);
}

void InGameMenuHandler::Update() {
  if (!Owned()) return;
  if (!HandleTalkKey()) return;
  RefreshStones();
}

// False on the frame P is pressed while IsBanned is set, which makes Update skip the stone counter
// for that frame; otherwise true.
bool InGameMenuHandler::HandleTalkKey() {
  auto& input = app().Service<input::Input>();
  if (input.GetKeyDown(input::KeyCode::P)) {
    log().Info("p");
    if (core::GameManager::Instance(app())->IsBanned) return false;
  }
  return true;
}

// The counter is drawn on the first frame whatever the count, and after that whenever the
// count changed.
void InGameMenuHandler::RefreshStones() {
  int junkNo = core::GameManager::Instance(app())->junkNo;
  if (stonesShown_ && junkNo == stoneCache) return;
  ui::Text* stoneText = referenceHolder ? referenceHolder->stoneText.Get() : nullptr;
  if (stoneText != nullptr) {
    // A count of 0 or less leaves the old text in place, since the box around it is hidden below.
    if (junkNo > 0) stoneText->text = junkNo > EndlessStones ? "\u221E" : std::to_string(junkNo);
    GameObject* counter = ParentOf(stoneText->gameObject());
    // The box is two levels above the text, and either level may be missing.
    if (GameObject* box = counter ? ParentOf(*counter) : nullptr) box->SetActive(junkNo > 0);
  }
  stoneCache = junkNo;
  stonesShown_ = true;
}

// On while any monster within reach is within the band above or below the player: one on
// another floor does not hide one beside the player.
void InGameMenuHandler::SearchForEnemy() {
  if (!Owned()) return;
  Vector3 position = transform().position();
  bool danger = false;
  for (physics::Collider* collider : app().Service<physics::PhysicsWorld>().OverlapSphere(
           position, EnemySearchRadius, EnemyMask)) {
    const Transform& at = collider->transform();
    // The offset is projected on the collider's own up axis, so sideways distance does not count:
    // an upright monster at height 3 and a player at height 1 give 2.
    float height = Vector3::Dot(at.up(), at.position() - position);
    if (height >= -EnemyBand && height <= EnemyBand) {
      danger = true;
      break;
    }
  }
  // Sent after every search, changed or not, so during a lasting danger the sound is started again
  // each time.
  if (dangerIndicator) dangerIndicator->EnableDangerIndication(danger);
}

void InGameMenuHandler::OnAbilityEvent(character::Ability& ability, bool active) {
  // The event reports whichever ability changed, so its address is compared with the cached
  // sprint.
  if (!Owned() || !speedChange || &ability != speedChange.Get() || !breath) return;
  if (active) {
    if (breath->isPlaying()) breath->Stop();
    return;
  }
  auto* attributes = GetComponent<character::AttributeManager>();
  character::Attribute* stamina = attributes ? attributes->GetAttribute("Stamina") : nullptr;
  // Breathing is heard when a sprint ends with stamina at or below BreathStamina; the next sprint
  // cuts it off.
  if (stamina != nullptr && stamina->Value() <= BreathStamina) breath->Play();
}

// Skips an unset panel, so callers have to check just the holder.
void InGameMenuHandler::ShowPanel(Ref<GameObject>& panel, bool show) {
  if (panel) panel->SetActive(show);
}

// The two panels take turns: true shows the weapon panel and hides the stone panel, false does the
// reverse.
void InGameMenuHandler::WeaponPickedUp(bool state) {
  if (!referenceHolder) return;
  ShowPanel(referenceHolder->weaponUI, state);
  ShowPanel(referenceHolder->stoneUI, !state);
}

void InGameMenuHandler::DisplayHideMenu() {
  if (Owned() && referenceHolder) ShowPanel(referenceHolder->hideMenu, true);
}

void InGameMenuHandler::HideHideMenu() {
  if (Owned() && referenceHolder) ShowPanel(referenceHolder->hideMenu, false);
}

// Switches the text object itself and leaves its parent frame as it was.
void InGameMenuHandler::EnableDisableName(bool val) {
  if (nameDisplayText) nameDisplayText->gameObject().SetActive(val);
}

// The indicator is looked up in StartOwned, so a copy that skipped it has nothing to switch here.
void InGameMenuHandler::ShowOrHideBloodScreen(bool val) {
  if (dangerIndicator) dangerIndicator->EnableDamageIndication(val);
}

void InGameMenuHandler::GameOver() {
  if (referenceHolder) ShowPanel(referenceHolder->GameOverUi, true);
}

EGRESS_REGISTER_COMPONENT(InGameMenuHandler) {
  fields.Field("nameDisplayText", &InGameMenuHandler::nameDisplayText)
      .Field("breath", &InGameMenuHandler::breath);
}

}  // namespace egress::player
