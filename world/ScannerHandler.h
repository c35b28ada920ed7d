#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace egress {
class Material;
}
namespace egress::room {
class NetworkView;
struct RpcContext;
}  // namespace egress::room

namespace egress::world {

// A scanner's light: red until it is switched, then glowing green on every peer and for
// players who join later (the room keeps one call for it, however often it is switched).
class ScannerHandler : public Component {
 public:
  static constexpr const char* EmissionProperty = "_EmissionColor";

  Color color{0, 1, 0, 1};  // the glow it gets
  float _intensity = 1;

  void SetScannerColor();
  void RPC_HandleEmissionColor();
  // The renderer's own material (taken on first use).
  Material* HaloMaterial();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Received(const room::RpcContext& call);

  room::NetworkView* view_ = nullptr;
  Material* material_ = nullptr;
};

}  // namespace egress::world
