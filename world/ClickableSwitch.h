#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/room/RoomCallbacks.h"

namespace egress {
class AudioSource;
class Renderer;
}  // namespace egress

namespace egress::world {

// What a button, a wall trigger and an electrical switch share: a tap raises the switch's
// event with its scene object's name to every peer (the tapper too), and each peer that
// has not seen the switch pressed turns it green, moves it and clicks. Only the device
// whose player pressed writes the room (once per switch: the pressed flag lets one write
// through, however many press in one frame), so a press counts once and every press
// counts; a player who joins later finds the flag and the switch pressed, and a tap there
// writes nothing again.
class ClickableSwitch : public room::RoomCallbackComponent {
 public:
  float duration = 0.5f;   // seconds of the move
  std::string clickSound;  // clip played once on the sound source
  bool wasClicked = false;
  Ref<AudioSource> source;
  MaterialRef greenMat;
  Ref<Renderer> targetRenderer;

  // A tap on the switch (nothing once pressed here).
  void OnButtonClicked();
  // The room bool that says this switch is pressed: "<counter>/<name>" for a counted one.
  virtual std::string PressedKey() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnRoomPropertiesChanged(const room::Properties& changed) override;
  void OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) override;

  // The event a press raises.
  virtual uint8_t EventCode() const = 0;
  // The room counter a press adds one to, and above which every switch of the kind shows
  // green; none for a switch that only sets its own flag.
  virtual const char* Counter() const { return nullptr; }
  virtual int GreenAbove() const { return 0; }
  // The local player pressed: the room learns it (by default, the counter counts it once).
  virtual void Record();
  // The press as every peer shows it (and a joiner who finds the flag).
  virtual void Animate() = 0;
  // After the press is shown; `found` when it was found in the room, not heard as a press.
  virtual void OnPressed(bool /*found*/) {}
  // The room as it stands now: the switch's flag and any counter the switch shows.
  virtual void Restore(const room::Properties& props);

  // Pressed here: green, moved, clicked (once).
  void Press(bool found = false);
  void TurnGreen();
  bool Flagged(const room::Properties& props) const;
  const room::Properties* RoomProperties() const;
};

}  // namespace egress::world
