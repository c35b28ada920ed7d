/*
 * Takes a toy out of play in two steps: DestoySelf, which acts on the master alone, sends
 * DestroyObj to every peer, and there each copy goes inactive before the master destroys the room
 * object.
 */
#include "enemies/KittyToy.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

void KittyToy::Awake() {
  pView = GetComponent<room::NetworkView>();
  if (pView == nullptr) {
    log().Error("KittyToy needs a NetworkView on '" + gameObject().name() + "'");
    return;
  }
  pView->AcceptFromController(*this, "DestroyObj",
                              [this](const room::RpcContext&) { DestroyObj(); });
}

void KittyToy::DestoySelf() {
  if (pView == nullptr || !room::RoomService::Of(app()).IsMasterClient()) return;
  pView->Rpc("DestroyObj", room::RpcTarget::ToAll);
}

void KittyToy::DestroyObj() {
  gameObject().SetActive(false);
  room::RoomService& room = room::RoomService::Of(app());
  // Asked again on arrival, so the peer that is master when the call runs does the removal.
  if (room.IsMasterClient()) room.Destroy(gameObject());
}

EGRESS_REGISTER_COMPONENT(KittyToy) {}

}  // namespace egress::enemies
