/*
 * Paints a glow on this object's material, on all peers of the room when there is a NetworkView
 * and on this device alone otherwise. SetScannerColor sends a call without arguments, and
 * Received, which Awake registers for it, leads to RPC_HandleEmissionColor, where each peer works
 * out the glow from its own `color` and `_intensity`.
 */
#include "world/ScannerHandler.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"

namespace egress::world {

namespace {
constexpr const char* Method = "RPC_HandleEmissionColor";
}

void ScannerHandler::Awake() {
  view_ = GetComponent<room::NetworkView>();
  if (view_ == nullptr) {
    log().Error("ScannerHandler needs a NetworkView on '" + gameObject().Path() + "'");
    return;
  }
  view_->Accept(*this, Method, [this](const room::RpcContext& call) { Received(call); });
}

void ScannerHandler::Start() {
  // Takes the material early; if there is no renderer yet, the pointer stays null and the next use
  // looks again.
  HaloMaterial();
  // Overwrites any colour assigned before Start; nothing is painted here.
  color = Color(0, 1, 0, 1);
}

Material* ScannerHandler::HaloMaterial() {
  if (material_ == nullptr)
    if (auto* renderer = GetComponent<Renderer>()) material_ = &renderer->material();
  return material_;
}

void ScannerHandler::SetScannerColor() {
  if (view_ == nullptr) return RPC_HandleEmissionColor();
  view_->Rpc(Method, room::RpcTarget::ToAllBufferedReplacing);
}

void ScannerHandler::Received(const room::RpcContext& call) {
  // The call carries no data, so one with arguments is logged and paints nothing.
  if (!call.Args().empty()) {
    log().Warning(std::string(Method) + " from actor " + std::to_string(call.Sender()) +
                  " with arguments, ignored");
    return;
  }
  RPC_HandleEmissionColor();
}

void ScannerHandler::RPC_HandleEmissionColor() {
  Material* material = HaloMaterial();
  if (material == nullptr) return;
  // Alpha is scaled too: green (0, 1, 0, 1) at intensity 2 is set as (0, 2, 0, 2).
  material->SetColor(EmissionProperty, Color(color.r * _intensity, color.g * _intensity,
                                             color.b * _intensity, color.a * _intensity));
}

EGRESS_REGISTER_COMPONENT(ScannerHandler) {
  fields.Field("_intensity", &ScannerHandler::_intensity, 0, 100);
}

}  // namespace egress::world
