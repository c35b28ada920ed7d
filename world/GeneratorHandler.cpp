/*
 * Starts a generator on the peers through a buffered remote call. StartGenerator sends it,
 * Received checks it on arrival, and RPC_HandleGenerator plays the sound. No separate flag is
 * kept: the generator counts as running while its source plays.
 */
#include "world/GeneratorHandler.h"

#include "core/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/NetworkView.h"

namespace egress::world {

namespace {
constexpr const char* Method = "RPC_HandleGenerator";
}

void GeneratorHandler::Awake() {
  // A source set in the scene takes precedence over one on this object.
  if (!source) source = GetComponent<AudioSource>();
  view_ = GetComponent<room::NetworkView>();
  if (view_ == nullptr) {
    log().Error("GeneratorHandler needs a NetworkView on '" + gameObject().Path() + "'");
    return;
  }
  view_->Accept(*this, Method, [this](const room::RpcContext& call) { Received(call); });
}

void GeneratorHandler::StartGenerator() {
  // Without a view the sound starts here alone, with no check for fuel.
  if (view_ == nullptr) return RPC_HandleGenerator();
  view_->Rpc(Method, room::RpcTarget::ToAllBufferedReplacing);
}

// Without fuel in the room nobody could have started it.
void GeneratorHandler::Received(const room::RpcContext& call) {
  std::string from = " from actor " + std::to_string(call.Sender());
  if (!call.Args().empty()) {
    log().Warning(std::string(Method) + from + " with arguments, ignored");
    return;
  }
  // Each receiving peer asks the room for itself, so the sender's word is not enough.
  if (!core::GameManager::Instance(app())->GetRoomPropertyBool(FuelKey)) {
    log().Warning(std::string(Method) + from + " while nobody has found fuel, ignored");
    return;
  }
  RPC_HandleGenerator();
}

void GeneratorHandler::RPC_HandleGenerator() {
  if (!source) return;
  // A repeated start does not set the sound back to its beginning.
  if (!source->isPlaying()) source->Play();
}

bool GeneratorHandler::IsRunning() const {
  return source && source->isPlaying();
}

EGRESS_REGISTER_COMPONENT(GeneratorHandler) {
  fields.Field("source", &GeneratorHandler::source);
}

}  // namespace egress::world
