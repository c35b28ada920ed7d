/*
 * Fills the slots of a fuse box through a buffered remote call. ShowFuse sends the number of
 * slots, Received checks it against the room's fuse count on each peer the call reaches, and
 * RPC_HandleFuseBox changes the scene. Awake must have registered Received under the method name
 * before a call can be handled. The four inserted flags hold the state, and GetFuseCount sums
 * them.
 */
#include "world/FuseBoxHandler.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "world/ScannerHandler.h"

namespace egress::world {

namespace {
constexpr const char* Method = "RPC_HandleFuseBox";
constexpr const char* FuseKey = "Fuse";
}  // namespace

void FuseBoxHandler::Awake() {
  view_ = GetComponent<room::NetworkView>();
  if (view_ == nullptr) {
    log().Error("FuseBoxHandler needs a NetworkView on '" + gameObject().Path() + "'");
    return;
  }
  view_->Accept(*this, Method, [this](const room::RpcContext& call) { Received(call); });
}

void FuseBoxHandler::ShowFuse(int fuses) {
  // Without a view the box fills here alone, and neither the checks nor the scanner light in
  // Received come into play.
  if (view_ == nullptr) return RPC_HandleFuseBox(fuses + 1);
  // One slot more than the count is sent: with 2 fuses found the call carries 3.
  view_->Rpc(Method, room::RpcTarget::ToAllBufferedReplacing, {room::Value(fuses + 1)});
}

// A fill is one slot more than the fuses the room has counted: a larger one is a peer
// claiming fuses nobody found.
void FuseBoxHandler::Received(const room::RpcContext& call) {
  const auto& args = call.Args();
  // The type is tested before AsInt reads the value below.
  if (args.size() != 1 || args[0].Type() != room::ValueType::Int) {
    log().Warning(std::string(Method) + " from actor " + std::to_string(call.Sender()) +
                  " without one whole number, ignored");
    return;
  }
  int32_t slots = args[0].AsInt();
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  // Outside a room the count is 0, so a fill of more than one slot is refused.
  int32_t found = current ? room::GetValue(current->CustomProperties(), FuseKey).AsInt() : 0;
  // With 2 fuses found, 3 passes and 4 is refused. With 4 found, 5 passes too, and
  // RPC_HandleFuseBox stops at the fourth slot.
  if (slots > found + 1) {
    log().Warning(std::string(Method) + " of " + std::to_string(slots) + " from actor " +
                  std::to_string(call.Sender()) + " with " + std::to_string(found) +
                  " fuses found, ignored");
    return;
  }
  // Read before the fill, as afterwards a box that has just become full looks the same as one that
  // was full already.
  bool wasFull = GetFuseCount() == Slots;
  RPC_HandleFuseBox(slots);
  const room::Player* me = room::RoomService::Of(app()).LocalPlayer();
  bool mine = me != nullptr && me->actorNumber == call.Sender();
  // Of the peers, just the one whose own call filled the last slot changes the scanner light; a
  // further use of a full box does not change it again.
  if (mine && !wasFull && GetFuseCount() == Slots && scannerLight) scannerLight->SetScannerColor();
}

// The order must match the fuse and light arrays in RPC_HandleFuseBox, where one index stands for
// the same slot in all three.
std::array<bool*, FuseBoxHandler::Slots> FuseBoxHandler::Inserted() {
  return {&fuse1Inserted, &fuse2Inserted, &fuse3Inserted, &fuse4Inserted};
}

void FuseBoxHandler::RPC_HandleFuseBox(int slots) {
  log().Info(std::string(Method) + " " + std::to_string(slots));
  const std::array<GameObject*, Slots> fuses = {fuseObject1.Get(), fuseObject2.Get(),
                                                fuseObject3.Get(), fuseObject4.Get()};
  const std::array<Renderer*, Slots> lights = {light1.Get(), light2.Get(), light3.Get(),
                                               light4.Get()};
  std::array<bool*, Slots> inserted = Inserted();
  // Filling starts at the first slot each time, so a single call restores the box for a late
  // joiner: 3 on an empty box fills slots 1 to 3. A smaller number later on clears nothing.
  for (int k = 0; k < Slots && k < slots; ++k) {
    // The flag is set even where the scene names no fuse object or light, so the count does not
    // depend on them.
    if (fuses[k]) fuses[k]->SetActive(true);
    *inserted[k] = true;
    if (lights[k] && !greenButton.empty()) lights[k]->set_sharedMaterial(greenButton);
  }
  if (slots >= Slots && endTrigger) endTrigger->SetActive(true);
}

int FuseBoxHandler::GetFuseCount() const {
  return int(fuse1Inserted) + int(fuse2Inserted) + int(fuse3Inserted) + int(fuse4Inserted);
}

EGRESS_REGISTER_COMPONENT(FuseBoxHandler) {
  fields.Field("fuse1Inserted", &FuseBoxHandler::fuse1Inserted)
      .Field("fuse2Inserted", &FuseBoxHandler::fuse2Inserted)
      .Field("fuse3Inserted", &FuseBoxHandler::fuse3Inserted)
      .Field("fuse4Inserted", &FuseBoxHandler::fuse4Inserted)
      .Field("fuseObject1", &FuseBoxHandler::fuseObject1)
      .Field("fuseObject2", &FuseBoxHandler::fuseObject2)
      .Field("fuseObject3", &FuseBoxHandler::fuseObject3)
      .Field("fuseObject4", &FuseBoxHandler::fuseObject4)
      .Field("light1", &FuseBoxHandler::light1)
      .Field("light2", &FuseBoxHandler::light2)
      .Field("light3", &FuseBoxHandler::light3)
      .Field("light4", &FuseBoxHandler::light4)
      .Field("greenButton", &FuseBoxHandler::greenButton)
      .Field("endTrigger", &FuseBoxHandler::endTrigger)
      .Field("scannerLight", &FuseBoxHandler::scannerLight);
}

}  // namespace egress::world
