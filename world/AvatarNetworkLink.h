#pragma once

#include "platform/character/CharacterReport.h"
#include "platform/character/NetworkedTransform.h"
#include "platform/engine/Component.h"

namespace egress::room {
class NetworkView;
class ViewStream;
struct RpcContext;
}  // namespace egress::room

namespace egress::world {

// Tags of the trigger zones around the local player's avatar (what it scans for junk
// spawners, what it outlines on approach); other players' copies carry them switched off.
inline constexpr const char* LocalPlayerZoneTags[] = {"Scanner", "Outliner"};

// Ties an avatar's copies together through its network view: the owner's position and
// rotation travel in the view's stream to the networked transform of every other copy,
// and the kit's damage, healing, death and respawn reach every copy as a remote call.
// A shot at a body that takes shots (a monster) goes to the device that runs the body,
// which alone changes its health; a shot at one that does not (a player) does nothing.
class AvatarNetworkLink : public Component,
                          public character::TransformLink,
                          public character::CharacterReportRelay,
                          public character::DamageRelay {
 public:
  bool takesShots = false;
  float maxShotDamage = 100;  // the most one shot may deal [> 0]

  bool IsMine() const override;
  double SharedTime() const override;
  void SendSample(const character::TransformSample& sample) override;
  void RelayCharacterReport(const character::CharacterReport& report) override;
  bool RelayDamage(float amount, Vector3 position, Vector3 force) override;

 protected:
  void Awake() override;
  // Another player's copy follows the stream; its own locomotion would fight it, its
  // local-player zones stay off, and this device's keys switch nothing on it.
  void Start() override;

 private:
  room::NetworkView* View() const;
  void Serialize(room::ViewStream& stream);
  void RPC_CharacterReport(int32_t kind, float amount, float health, Vector3 position,
                           Vector3 force, Quaternion rotation, int32_t attackerView);
  void ReceiveShot(const room::RpcContext& call);

  character::TransformSample latest_;
  bool hasSample_ = false;
  bool teleportPending_ = false;  // a jump is sent even when later samples follow at once
};

}  // namespace egress::world
