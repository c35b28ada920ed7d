/*
 * Turns a finger tap on the device that owns this avatar into one game action and reports the
 * result. A tap that passes CanAct becomes a short ray, the tag of the object it hits picks a row
 * in Rules, and objects tagged Interactable are sorted once more by the kind of their PickUpItem.
 * Private results go to Note or the help box, while shared ones go through the item's claim calls
 * and then out as remote calls on the avatar's view. Each copy of the avatar checks the sender of
 * such a call and neutralises its markup before showing it. Awake must find the view before the
 * handlers are registered, and Start fills the references the rules rely on. Hiding alone outlasts
 * its tap, with its state in canHide, exitPos and the countdown routine.
 */
#include "player/InteractionHandler.h"

#include <array>

#include "core/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "player/FlashLightManager.h"
#include "player/InGameMenuHandler.h"
#include "player/InventoryManager.h"
#include "player/SyncPlayer.h"
#include "world/ButtonClick.h"
#include "world/DoorHandler.h"
#include "world/DrawerHandler.h"
#include "world/ESTrigger.h"
#include "world/FuseBoxHandler.h"
#include "world/GeneratorHandler.h"
#include "world/HideHandler.h"
#include "world/Level0ExitHandler.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"
#include "world/TriggerClick.h"

namespace egress::player {

namespace {

using world::PickUpItem;
using Kind = PickUpItem::State;

// ShownText rebuilds the opening of a line from Green, the name and Close and compares it with
// what Announcement sent, so a change to either tag must reach both ends.
constexpr const char* Green = "<color=#03FF00>";
constexpr const char* Yellow = "<color=#FFFF00>";
constexpr const char* Close = "</color>";
// Sent without a name in front, so ShownText takes its last branch and shows the whole line
// literally.
constexpr const char* EscapeText = "You can escape now!";
// Layers a tap never hits: the avatars' own bodies and zones, overlays.
constexpr std::array<std::string_view, 5> UnsearchedLayers = {
    "Ignore Raycast", "Overlay", "Character", "TransparentFX", "SubCharacter"};
// Coins in one pick-up: 20 to 29.
constexpr int FewestCoins = 20, MostCoinsPastOne = 30;
// Rounds in one pick-up: pistol 4 to 7, assault rifle 5 to 9, shotgun 2.
constexpr int FewestPistolRounds = 4, MostPistolRoundsPastOne = 8;
constexpr int FewestRifleRounds = 5, MostRifleRoundsPastOne = 10;
constexpr int ShotgunRounds = 2;

// The help text of each door kind a player finds locked: a coloured door until somebody
// has its key (the door's own key flag), a Closed door always.
struct Lock {
  world::DoorHandler::DoorType kind;
  const char* help;
};
using Door = world::DoorHandler::DoorType;
// A door kind without a row here counts as unlocked, because IsDoorLocked falls out of its loop
// and returns false.
constexpr Lock Locks[] = {
    {Door::RedDoor, "No one has picked up the Red Key yet"},
    {Door::BlueDoor, "No one has picked up the Blue Key yet"},
    {Door::GreenDoor, "No one has picked up the Green Key yet"},
    {Door::IronDoor, "No one has picked up the Gate Key yet"},
    {Door::Closed, "This door is currently Locked"},
};

// Toys the kitty takes before it lets the players go.
constexpr int ToysForKitty = 4;

// What must all be true before the way out opens.
constexpr const char* EscapeFlags[] = {"IronKey", "Generator", "IdCard", "FuseBox"};

// The result carries markup and is meant for Note, which passes it on unchanged, so what goes in
// should be the game's own wording.
std::string Yellowed(std::string_view what) {
  return std::string(Yellow) + std::string(what) + Close;
}

}  // namespace

// A tapped object whose tag has no row is logged and then left alone. Weapons, ammo, the kitty and
// the machines all arrive through the Interactable row, so a new kind of item needs a case in
// InteractableRule, not a row here.
const InteractionHandler::TagRule InteractionHandler::Rules[] = {
    {DoorTag, &InteractionHandler::DoorRule},
    {"Drawer", &InteractionHandler::DrawerRule},
    {"Hide", &InteractionHandler::HideRule},
    {ScannerTag, &InteractionHandler::ScannerRule},
    {"Interactable", &InteractionHandler::InteractableRule},
    {"Stone", &InteractionHandler::StoneRule},
    {"Coin", &InteractionHandler::CoinRule},
    {CollectableTag, &InteractionHandler::CollectableRule},
    {KeyTag, &InteractionHandler::KeyRule},
};

void InteractionHandler::Awake() {
  view_ = GetComponent<room::NetworkView>();
  // Without a view IsMine answers true and the sends are skipped, so taps still work on this
  // device. The return is needed because AcceptFromOwner uses view_ unchecked.
  if (view_ == nullptr) {
    log().Error("InteractionHandler needs the avatar's NetworkView on '" + gameObject().Path() +
                "'");
    return;
  }
  // These names must match the strings given to view_->Rpc in SendNotification, ScannerRule and
  // CheckEscapeCondition, or the calls find no handler.
  AcceptFromOwner("RPC_SendNotification", &InteractionHandler::ShowNotification);
  AcceptFromOwner("RPC_SendEscapeNotification", &InteractionHandler::ShowEscapeNotification);
}

// Only the avatar's owner speaks through its avatar; anyone else is refused.
void InteractionHandler::AcceptFromOwner(const std::string& method,
                                         void (InteractionHandler::*show)(const std::string&,
                                                                          int32_t)) {
  // The name and the member pointer are captured by value because the handler runs long after this
  // method has returned.
  view_->Accept(*this, method, [this, method, show](const room::RpcContext& call) {
    // The owner is looked up at each call, not once at registration, so the test follows the
    // view's current owner.
    if (view_ == nullptr || call.Sender() != view_->OwnerActorNumber()) {
      log().Warning(method + " from actor " + std::to_string(call.Sender()) +
                    ", who does not own '" + gameObject().name() + "', ignored");
      return;
    }
    const auto& args = call.Args();
    // The shape is checked before AsString is used: a call with no argument, with two, or with a
    // single number is dropped with a warning.
    if (args.size() != 1 || args[0].Type() != room::ValueType::String) {
      log().Warning(method + " without one text, ignored");
      return;
    }
    (this->*show)(args[0].AsString(), call.Sender());
  });
}

void InteractionHandler::Start() {
  referenceHolder = Registry();
  syncPlayer = GetComponent<SyncPlayer>();
  inventoryManager = GetComponent<InventoryManager>();
  inGameMenuHandler = GetComponent<InGameMenuHandler>();
  // GetMask collects the five named layers and the complement keeps all the others. The indices
  // are written out one by one, so a sixth name in the array also needs a sixth entry here.
  searchMask = ~LayerMask::GetMask({UnsearchedLayers[0], UnsearchedLayers[1], UnsearchedLayers[2],
                                    UnsearchedLayers[3], UnsearchedLayers[4]});
  // The lookups above serve every copy of the avatar. The camera, the leave button and the sound
  // reset below concern only the owner's device.
  if (!IsMine()) return;
  camera = Camera::Main(app());
  // The hide menu's button takes the player out of the spot.
  world::ReferenceHolder* registry = Registry();
  if (registry && registry->hideMenu) {
    leaveButton_ = registry->hideMenu->GetComponentInChildren<ui::Button>(true);
    // The listener holds this object's address, so the token is kept for OnDestroy to remove it.
    if (leaveButton_) leaveToken_ = leaveButton_->onClick.AddListener([this] { StopHiding(); });
  }
  // An escape through the scanner pauses every sound; the next level starts them again.
  app().Service<AudioSystem>().SetListenerPaused(false);
}

// The tap subscription lasts only while the component is enabled. OnDisable undoes these steps in
// reverse order, with the base class last.
void InteractionHandler::OnEnable() {
  RoomCallbackComponent::OnEnable();
  auto& taps = app().Service<input::Input>().fingerTap;
  tapToken_ = taps.Subscribe([this](const input::Finger& f) { HandleFingerTap(f); });
}

void InteractionHandler::OnDisable() {
  app().Service<input::Input>().fingerTap.Unsubscribe(tapToken_);
  tapToken_ = 0;
  RoomCallbackComponent::OnDisable();
}

// The button belongs to the hide menu, not to the avatar, and may outlive it. On other players'
// copies leaveButton_ stays empty because Start returned early.
void InteractionHandler::OnDestroy() {
  if (leaveButton_) leaveButton_->onClick.RemoveListener(leaveToken_);
  RoomCallbackComponent::OnDestroy();
}

// The request is only logged: no transfer is started here, which is how the refusal works.
// Requests about other views are passed over.
void InteractionHandler::OnOwnershipRequested(room::NetworkView& view, int32_t requester) {
  if (&view != view_) return;
  log().Warning("Actor " + std::to_string(requester) + " asked for the avatar '" +
                gameObject().name() + "'; an avatar stays its player's");
}

bool InteractionHandler::IsMine() const {
  // A missing view counts as owned, which lets the avatar act without a network object.
  return view_ == nullptr || view_->IsMine();
}

// Dead or pinned by a trap, a player cannot act.
bool InteractionHandler::CanAct() const {
  // syncPlayer is empty until Start has run, so earlier taps are dropped. HideRule and TakeMedKit
  // use syncPlayer without a test of their own and depend on this check in HandleFingerTap.
  return IsMine() && syncPlayer && syncPlayer->canInput;
}

world::ReferenceHolder* InteractionHandler::Registry() {
  // Fetched again whenever the reference is empty, so calls made before Start also work. The
  // result can still be null, and callers have to test it.
  if (!referenceHolder) referenceHolder = core::GameManager::Instance(app())->ReferenceHolder;
  return referenceHolder.Get();
}

void InteractionHandler::HandleFingerTap(const input::Finger& finger) {
  if (!CanAct()) return;
  Ray ray;
  // The ray goes through the point where the finger first touched, not where it was lifted.
  // Without a usable main camera ray the tap is dropped.
  if (!Camera::MainScreenPointToRay(app(), finger.startScreenPosition, ray)) return;
  // An object 3.5 metres away lies beyond TapRange and counts as a miss.
  auto hit = app().Service<physics::PhysicsWorld>().Raycast(ray, TapRange, searchMask);
  if (!hit) {
    log().Info("Tap of finger " + std::to_string(finger.index) + " at (" +
               std::to_string(finger.startScreenPosition.x) + ", " +
               std::to_string(finger.startScreenPosition.y) + ") hit nothing");
    return;
  }
  HandleInteraction(*hit);
}

void InteractionHandler::HandleInteraction(const physics::RaycastHit& hit) {
  GameObject* object = hit.gameObject();
  if (object == nullptr) return;
  log().Info("Tapped " + object->tag() + " '" + object->name() + "'");
  for (const TagRule& rule : Rules) {
    // The loop returns after the first matching row, so one tap runs at most one rule.
    if (!object->CompareTag(rule.tag)) continue;
    (this->*rule.act)(*object);
    return;
  }
}

void InteractionHandler::KeyRule(GameObject& hit) {
  auto* item = hit.GetComponent<PickUpItem>();
  if (item == nullptr) return;
  // The sound answers the tap itself, so it plays even for a player who turns out not to be the
  // first taker.
  PlayPickUpSound();
  // The flag is taken once: only its first taker announces it, and sees whether the way
  // out is ready now.
  std::string what = "</color> picked up " + std::string(PickUpItem::Name(item->item));
  item->SetFlag(*this, [this, what] {
    SendNotification(Announcement(what));
    CheckEscapeCondition();
  });
}

void InteractionHandler::CollectableRule(GameObject& hit) {
  auto* item = hit.GetComponent<PickUpItem>();
  if (item == nullptr) return;
  PlayPickUpSound();
  // Only items shared as a counter go further. Any other kind under this tag gives the sound and
  // stays in place.
  if (PickUpItem::SharedAs(item->item) != PickUpItem::Shared::Counter) return;
  std::string name(PickUpItem::Name(item->item));
  // The callback may run after the item is gone, so it holds a Ref and tests it. The name is
  // copied beforehand for the same reason.
  Ref<PickUpItem> taken(item);
  // The announced number is the one handed to the callback: a count of 3 ends the line with " X3".
  item->CountPickUp(*this, [this, name, taken](int32_t count) {
    SendNotification(Announcement("</color> picked up " + name + " X" + std::to_string(count)));
    if (taken) taken->destroyObj();
  });
}

void InteractionHandler::InteractableRule(GameObject& hit) {
  auto* item = hit.GetComponent<PickUpItem>();
  if (item == nullptr) return;
  switch (item->item) {
    case Kind::WoodenPlanks:
      return TakePlanks(*item);
    case Kind::Battery:
      return TakeBattery(*item);
    case Kind::MedKit:
      return TakeMedKit(*item);
    case Kind::kitty:
      return GiveToys();
    case Kind::IdCard:
      return TakeIdCard(*item);
    case Kind::FuseBox:
      return UseFuseBox(hit);
    case Kind::Generator:
      return StartGenerator(*item);
    case Kind::Trigger:
      return Press<world::TriggerClick>(hit);
    case Kind::ESTrigger:
      return Press<world::ESTrigger>(hit);
    case Kind::Button:
      return Press<world::ButtonClick>(hit);
    case Kind::Pistol:
      return TakeWeapon(*item, InventoryManager::PistolNumber);
    case Kind::AssaultRifle:
      return TakeWeapon(*item, InventoryManager::AssaultRifleNumber);
    case Kind::Shotgun:
      return TakeWeapon(*item, InventoryManager::ShotgunNumber);
    case Kind::PistolAmmo:
      // The amount is rolled on the tapping device at the moment of the tap. Range leaves out its
      // upper bound, so 4 and 8 give 4, 5, 6 or 7 rounds.
      return TakeAmmo(*item, app().random().Range(FewestPistolRounds, MostPistolRoundsPastOne),
                      &InventoryManager::PickUpPistolAmmo);
    case Kind::AssaultRifleAmmo:
      return TakeAmmo(*item, app().random().Range(FewestRifleRounds, MostRifleRoundsPastOne),
                      &InventoryManager::PickUpARAmmo);
    case Kind::ShotgunAmmo:
      return TakeAmmo(*item, ShotgunRounds, &InventoryManager::PickUpShotGunAmmo);
    // A kind without a case of its own only makes the pick-up sound, and the object stays.
    default:
      return PlayPickUpSound();
  }
}

void InteractionHandler::TakePlanks(PickUpItem& planks) {
  // The crowbar is a flag of the room, so one teammate's pick-up lets everybody remove planks.
  if (core::GameManager::Instance(app())->GetRoomPropertyBool("CrowBar"))
    planks.destroyObj();
  else
    ShowHelpMsg("No one has picked up the CrowBar yet");
  PlayPickUpSound();
}

// With the ID card taken, the scanner lets this player out: the others read who escaped,
// and this player leaves the room with every sound stopped.
void InteractionHandler::ScannerRule(GameObject&) {
  if (!core::GameManager::Instance(app())->GetRoomPropertyBool("IdCard"))
    return ShowHelpMsg("No one has picked up the Id Card yet");
  // Sound stops before the player leaves the room, and Start of the owner's next avatar turns it
  // on again.
  app().Service<AudioSystem>().SetListenerPaused(true);
  auto& service = room::RoomService::Of(app());
  if (view_) {
    // Sent to the others alone, since this device is about to leave. Without a view the line is
    // skipped and the player leaves all the same.
    view_->Rpc("RPC_SendNotification", room::RpcTarget::ToOthers,
               {room::Value(Announcement("</color> has escaped "))});
    service.SendAllOutgoingCommands();  // the line goes out before the player leaves
  }
  service.LeaveRoom();
}

// The kitty lets everybody go once the team holds enough toys. It stays when it wants
// more: the level's only way out would go with it.
void InteractionHandler::GiveToys() {
  PlayPickUpSound();
  // The toys are counted for the whole room: with 3 the help text appears, with 4 the next level
  // loads.
  if (core::GameManager::Instance(app())->GetRoomPropertyInt("Toy") < ToysForKitty)
    return ShowHelpMsg("Kitty needs more toys");
  if (auto* exit = app().FindObjectOfType<world::Level0ExitHandler>())
    exit->LoadNextLevel();
  else
    log().Error("The kitty found no level exit to end the level");
}

// The card is the team's: its first taker announces it and sees whether the way out is ready.
void InteractionHandler::TakeIdCard(PickUpItem& card) {
  // The callback captures only this object and not the card, because the card is destroyed below
  // and may be gone before the callback runs.
  card.SetFlag(*this, [this] {
    SendNotification(Announcement("</color> picked up IdCard"));
    CheckEscapeCondition();
  });
  PlayPickUpSound();
  card.destroyObj();
}

void InteractionHandler::UseFuseBox(GameObject& hit) {
  auto* gm = core::GameManager::Instance(app());
  // Once the room's flag is set, a tap on the box does nothing, not even a sound. This method
  // reads the flag but does not set it.
  if (gm->GetRoomPropertyBool("FuseBox")) return;
  int fuses = gm->GetRoomPropertyInt("Fuse");
  if (fuses < 1) return ShowHelpMsg("No one has picked up the Fuse");
  // The box receives the team's whole fuse count, not one more fuse per tap. With 2 fuses in the
  // room, ShowFuse gets 2.
  if (auto* box = hit.GetComponentInParent<world::FuseBoxHandler>()) box->ShowFuse(fuses);
  PlayPickUpSound();
}

// Every start is announced; the room's "Generator" is set once, by whoever sets it first,
// who then sees whether the way out is ready.
void InteractionHandler::StartGenerator(PickUpItem& generator) {
  if (!core::GameManager::Instance(app())->GetRoomPropertyBool("Fuel")) {
    ShowHelpMsg("No one has picked up the Fuel yet");
    return PlayPickUpSound();
  }
  // The escape check waits in the callback because it reads the "Generator" flag back from the
  // room, which this call is still claiming.
  generator.SetFlag(*this, [this] { CheckEscapeCondition(); });
  if (auto* machine = generator.GetComponentInParent<world::GeneratorHandler>())
    machine->StartGenerator();
  SendNotification(Announcement("</color> has started the generator "));
  PlayPickUpSound();
}

// The caller has to name the switch type, since it appears nowhere in the parameters. Any
// component with an OnButtonClicked method fits, and a hit without one is ignored.
template <class Switch>
void InteractionHandler::Press(GameObject& hit) {
  if (auto* pressed = hit.GetComponentInParent<Switch>()) pressed->OnButtonClicked();
}

void InteractionHandler::TakeBattery(PickUpItem& battery) {
  PlayPickUpSound();
  battery.DeSpawn();
  Note("You picked up " + Yellowed("Battery"));
  // A lamp whose battery had run out lights up again (the drain ended at 0).
  if (auto* lamp = GetComponentInChildren<FlashLightManager>()) {
    // The life is added first, so the update that follows works with the new charge.
    lamp->AddBatteryLife();
    lamp->UpdateBatteryLifeProcess();
  }
}

// One weapon, one taker: of two players who tap it at the same moment, the one whose claim
// the room takes first holds it, and the other's tap does nothing more.
void InteractionHandler::TakeWeapon(PickUpItem& weapon, int number) {
  PlayPickUpSound();
  std::string name(PickUpItem::Name(weapon.item));
  Ref<PickUpItem> taken(&weapon);
  // Everything that gives the weapon sits inside the callback, so a player whose claim fails gets
  // the sound and nothing else.
  weapon.TakeOnce(*this, [this, number, name, taken] {
    if (InventoryManager* inventory = inventoryManager.Get()) {
      // WeaponPickUp takes no number, so the weapon has to be selected before it is called.
      inventory->SetCurWeapon(number);
      inventory->WeaponPickUp();
    }
    if (taken) taken->destroyObj();
    Note("You picked up " + Yellowed(name));
  });
}

void InteractionHandler::TakeAmmo(PickUpItem& ammo, int amount,
                                  void (InventoryManager::*add)(int)) {
  PlayPickUpSound();
  if (InventoryManager* inventory = inventoryManager.Get()) (inventory->*add)(amount);
  // The label is worked out while the item is still there, before DeSpawn. A pistol pick-up of 5
  // rounds reads "Pistol Ammo X5", with the name in yellow.
  std::string name = ammo.item == Kind::PistolAmmo         ? "Pistol Ammo"
                     : ammo.item == Kind::AssaultRifleAmmo ? "AssaultRifle Ammo"
                                                           : "Shotgun Ammo";
  ammo.DeSpawn();
  Note("You picked up " + Yellowed(name) + " X" + std::to_string(amount));
}

// A locked door only rattles; an unlocked one opens when closed and closes when open.
void InteractionHandler::DoorRule(GameObject& hit) {
  auto* door = hit.GetComponentInParent<world::DoorHandler>();
  if (door == nullptr) return;
  // The test also shows the help text for a locked door, so it should run once per tap.
  if (IsDoorLocked(static_cast<int>(door->doorType)))
    door->PlayLockedSound();
  else
    door->OpenDoorEvent(false);
}

void InteractionHandler::DrawerRule(GameObject& hit) {
  if (auto* drawer = hit.GetComponentInParent<world::DrawerHandler>()) drawer->OpenDrawerEvent();
}

// At full health the kit stays where it is, and no sound says it was taken.
void InteractionHandler::TakeMedKit(PickUpItem& kit) {
  // trapDmgCount counts damage taken, so 0 means full health. One kit clears all of it: a count of
  // 2 goes straight to 0.
  if (syncPlayer->trapDmgCount <= 0) return Note("You have full health");
  syncPlayer->trapDmgCount = 0;
  kit.DeSpawn();
  Note("You picked up " + Yellowed("MedKit"));
  PlayPickUpSound();
}

void InteractionHandler::HideRule(GameObject& hit) {
  auto* spot = hit.GetComponent<world::HideHandler>();
  if (spot == nullptr) return;
  if (syncPlayer->isHiding) {
    // Only a ghost moves from one spot to another.
    if (core::GameManager::Instance(app())->ghostMode && canHide) GoInto(*spot);
    return;
  }
  if (!canHide) return Note("You can not hide again immediately");
  GoInto(*spot);
}

void InteractionHandler::GoInto(world::HideHandler& spot) {
  // Stored before Hide is given the spot's position, because EndHiding later hands this point to
  // UnHide as the place to return to.
  exitPos = transform().position();
  syncPlayer->Hide(spot.GetHidePos());
  if (inGameMenuHandler) inGameMenuHandler->DisplayHideMenu();
  // A time limit still running from an earlier spot would end this one early.
  StopRoutine(hideCountDown_);
  // The handle is kept so that StopHiding, or a move into another spot, can end this countdown.
  hideCountDown_ = StartRoutine(HideCountDown(HideSeconds));
}

Routine InteractionHandler::HideCountDown(int seconds) {
  // Stays false while the limit runs. The exit branch below reads it to tell whether EndHiding is
  // still to be called.
  canHide = false;
  ShowHelpBox(true);
  co_await EndOfFrame();
  // The loop has no condition and leaves through co_return. Starting from 15 it shows 15 down to
  // 1, one second each, and at 0 enters the exit branch. A start of 0 or less goes there at once.
  for (int counter = seconds;;) {
    if (counter <= 0) {
      ShowHelpBox(false);
      if (!canHide) EndHiding();
      co_await WaitSeconds(HideAgainSeconds);
      canHide = true;
      co_return;
    }
    // The registry is looked up again on each turn, as it or its text may have disappeared during
    // the wait.
    if (world::ReferenceHolder* r = Registry(); r && r->helpMsgTxt)
      r->helpMsgTxt->text = "Exiting in " + std::to_string(counter);
    co_await WaitSeconds(1);
    // A player who is no longer hiding sets the counter to -1, so the next turn takes the exit
    // branch instead of counting on.
    counter = syncPlayer && syncPlayer->isHiding ? counter - 1 : -1;
  }
}

void InteractionHandler::StopHiding() {
  // Stopped here and not in EndHiding, because HideCountDown calls EndHiding from within itself
  // and still has a wait to finish afterwards.
  StopRoutine(hideCountDown_);
  EndHiding();
}

void InteractionHandler::EndHiding() {
  canHide = true;
  if (inGameMenuHandler) inGameMenuHandler->HideHideMenu();
  ShowHelpBox(false);
  if (syncPlayer) syncPlayer->UnHide(exitPos);
}

// The help text's own box (its parent), shared by help messages and the hiding countdown.
GameObject* InteractionHandler::HelpBox() {
  world::ReferenceHolder* registry = Registry();
  if (registry == nullptr || !registry->helpMsgTxt) return nullptr;
  Transform* box = registry->helpMsgTxt->transform().parent();
  // A help text without a parent serves as its own box.
  return box ? &box->gameObject() : &registry->helpMsgTxt->gameObject();
}

void InteractionHandler::ShowHelpBox(bool show) {
  if (GameObject* box = HelpBox()) box->SetActive(show);
}

void InteractionHandler::StoneRule(GameObject& hit) {
  PlayPickUpSound();
  if (auto* item = hit.GetComponent<PickUpItem>()) item->DeSpawn();
  auto* gm = core::GameManager::Instance(app());
  // Stones go to this device's game manager and not into a room property, so the rest of the team
  // gains nothing from them.
  gm->junkNo += gm->NoOfStonesToReward();
  Note("You picked up stones");
}

void InteractionHandler::CoinRule(GameObject& hit) {
  PlayPickUpSound();
  if (auto* item = hit.GetComponent<PickUpItem>()) item->DeSpawn();
  // Rolled once, so the amount stored and the amount shown are the same. Range(20, 30) can return
  // 29 but not 30.
  int coins = app().random().Range(FewestCoins, MostCoinsPastOne);
  core::GameManager::AddCoins(coins);
  Note("You picked up " + std::string(Yellow) + std::to_string(coins) + Close + " coins");
}

bool InteractionHandler::IsDoorLocked(int doorType) {
  for (const Lock& lock : Locks) {
    if (static_cast<int>(lock.kind) != doorType) continue;
    std::string_view key = world::DoorHandler::KeyOf(lock.kind);
    // A kind with no key name skips the lookup and stays locked whatever the team holds. For the
    // others one true flag in the room opens the door to everybody.
    if (!key.empty() && core::GameManager::Instance(app())->GetRoomPropertyBool(std::string(key)))
      return false;
    ShowHelpMsg(lock.help);
    return true;
  }
  return false;
}

void InteractionHandler::ShowHelpMsg(const std::string& message) {
  // The routine's handle is not kept, so a message cannot be withdrawn and several may run at
  // once. HelpMessage takes its text by value, so it does not depend on the caller's string.
  StartRoutine(HelpMessage(message));
}

// A later message replaces the text; the box goes when the earliest message's time is up.
Routine InteractionHandler::HelpMessage(std::string message) {
  Ref<GameObject> box = HelpBox();
  if (!box) co_return;
  box->SetActive(true);
  // No test is needed here: HelpBox returned an object, which proves that both the registry and
  // its text exist.
  Registry()->helpMsgTxt->text = message;
  co_await WaitSeconds(HelpSeconds);
  // The box may have been destroyed during the wait. With messages at 0 and 1.5 seconds, the first
  // one closes the box at 2, so the second is seen for half a second.
  if (box) box->SetActive(false);
}

// The callers run this from the callback of SetFlag, so it follows the new claim. The first flag
// found unset ends it without a word.
void InteractionHandler::CheckEscapeCondition() {
  auto* gm = core::GameManager::Instance(app());
  for (const char* flag : EscapeFlags)
    if (!gm->GetRoomPropertyBool(flag)) return;
  if (view_)
    view_->Rpc("RPC_SendEscapeNotification", room::RpcTarget::ToAll, {room::Value(EscapeText)});
}

// Shows the text as it comes, markup included. Received lines reach it through ShowNotification,
// which passes them through ShownText first.
void InteractionHandler::RPC_SendNotification(const std::string& text) {
  if (world::ReferenceHolder* registry = Registry()) registry->ShowNoti(text);
}

void InteractionHandler::RPC_SendEscapeNotification(const std::string& text) {
  if (world::ReferenceHolder* registry = Registry()) registry->ShowEscapeNoti(text);
}

void InteractionHandler::ShowNotification(const std::string& text, int32_t sender) {
  std::string shown = ShownText(text, sender);
  log().Info("Notification from actor " + std::to_string(sender) + ": " + shown);
  RPC_SendNotification(shown);
}

void InteractionHandler::ShowEscapeNotification(const std::string& text, int32_t sender) {
  std::string shown = ShownText(text, sender);
  log().Info("Escape notification from actor " + std::to_string(sender) + ": " + shown);
  RPC_SendEscapeNotification(shown);
}

// The green tag is left open, so `what` must begin with "</color>", as the callers' texts do.
// Without it the whole line would turn green and ShownText would not recognise the name.
std::string InteractionHandler::Announcement(std::string_view what) const {
  const std::string& nick = room::RoomService::Of(app()).NickName();
  return std::string(Green) + ui::LiteralText(nick) + std::string(what);
}

// Trusts the room's player list for the name, not the text. For "</color> picked up IdCard" after
// the sender's own green name, that name keeps its colour and " picked up IdCard" is made literal.
// If the name differs, or the sender or the room is not found, the whole line is literal.
std::string InteractionHandler::ShownText(const std::string& text, int32_t sender) const {
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  const room::Player* player = current ? current->Find(sender) : nullptr;
  if (player != nullptr) {
    std::string name = std::string(Green) + ui::LiteralText(player->nickName) + Close;
    if (text.starts_with(name)) return name + ui::LiteralText(text.substr(name.size()));
  }
  return ui::LiteralText(text);
}

// The call goes to all, this device included, so the local player reads the line through the same
// handler as everybody else.
void InteractionHandler::SendNotification(const std::string& text) {
  if (view_) view_->Rpc("RPC_SendNotification", room::RpcTarget::ToAll, {room::Value(text)});
}

// Shown on this device only and without passing through ShownText, so the yellow tags in the text
// take effect.
void InteractionHandler::Note(const std::string& text) {
  if (world::ReferenceHolder* registry = Registry()) registry->ShowNoti(text);
}

void InteractionHandler::PlayPickUpSound() {
  // An empty group name means silence, and the pick-up itself goes on.
  if (!pickUpSound.empty())
    app().Service<AudioSystem>().PlaySoundGroup(pickUpSound, transform().position());
}

EGRESS_REGISTER_COMPONENT(InteractionHandler) {
  // Only these two values are offered as fields. The references to other components are looked up
  // in Start.
  fields.Field("canHide", &InteractionHandler::canHide)
      .Field("pickUpSound", &InteractionHandler::pickUpSound, SoundGroupName);
}

}  // namespace egress::player
